// Owning pointers for every media-library object the program keeps: each deleter is the
// library's own free function, so no other file needs one.
#pragma once

#include <memory>

#include "runtime/LibraryEntries.h"

namespace qv {

// Every deleter calls through a qv::lib pointer, so its library must still be bound when an owning
// pointer is destroyed; std::unique_ptr never calls a deleter for null.
struct TCodecContextFree {
  void operator()(AVCodecContext* ctx) const;  // under the codec lock
};
// Inputs and the files the program opens itself go through LibraryIO.
struct TInputFileClose {
  void operator()(AVFormatContext* ctx) const;
};
// Closes an I/O context through LibraryIO, which flushes writes and reclaims a unicode file's
// descriptor.
struct TIOContextClose {
  void operator()(AVIOContext* pb) const;
};
// An output context together with the file it wrote.
struct TOutputFileClose {
  void operator()(AVFormatContext* ctx) const;
};
// Frees the context alone; any pb it holds stays open, so this fits contexts whose I/O was never
// opened or is owned elsewhere.
struct TFormatContextFree {
  void operator()(AVFormatContext* ctx) const { lib::avformat_free_context(ctx); }
};
struct TSwsContextFree {
  void operator()(SwsContext* ctx) const { lib::sws_freeContext(ctx); }
};
// Free functions that take a pointer's address null only the local copy; the unique_ptr has
// already given the pointer up.
struct TSwrFree {
  void operator()(SwrContext* ctx) const { lib::swr_free(&ctx); }
};
struct TAudioFifoFree {
  void operator()(AVAudioFifo* fifo) const { lib::av_audio_fifo_free(fifo); }
};
struct TDictionaryFree {
  void operator()(AVDictionary* dict) const { lib::av_dict_free(&dict); }
};
struct TFilterGraphFree {
  void operator()(AVFilterGraph* graph) const { lib::avfilter_graph_free(&graph); }
};
struct TFilterInOutFree {
  void operator()(AVFilterInOut* io) const { lib::avfilter_inout_free(&io); }
};
struct TBsfFree {
  void operator()(AVBSFContext* ctx) const { lib::av_bsf_free(&ctx); }
};
struct TFrameFree {
  void operator()(AVFrame* frame) const { lib::av_frame_free(&frame); }
};
struct TPacketFree {
  void operator()(AVPacket* packet) const { lib::av_packet_free(&packet); }
};
// Drops one reference; the data is freed only when the last reference goes.
struct TBufferUnref {
  void operator()(AVBufferRef* buffer) const { lib::av_buffer_unref(&buffer); }
};
// Frees what a decoded subtitle holds; the record itself stays the caller's.
struct TSubtitleClear {
  // The pointer must name an AVSubtitle that the caller keeps alive, because only its contents are
  // freed.
  void operator()(AVSubtitle* subtitle) const { lib::avsubtitle_free(subtitle); }
};
// Likewise clears the layout's contents without deleting the AVChannelLayout itself.
struct TChannelLayoutUninit {
  void operator()(AVChannelLayout* layout) const { lib::av_channel_layout_uninit(layout); }
};
struct TAmrNbStateFree {
  void operator()(void* state) const { lib::Encoder_Interface_exit(state); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextFree>;
using InputContextPtr = std::unique_ptr<AVFormatContext, TInputFileClose>;
using IOContextPtr = std::unique_ptr<AVIOContext, TIOContextClose>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, TOutputFileClose>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, TFormatContextFree>;
using SwsContextPtr = std::unique_ptr<SwsContext, TSwsContextFree>;
using SwrContextPtr = std::unique_ptr<SwrContext, TSwrFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, TAudioFifoFree>;
using DictionaryPtr = std::unique_ptr<AVDictionary, TDictionaryFree>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, TFilterGraphFree>;
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, TFilterInOutFree>;
using BsfContextPtr = std::unique_ptr<AVBSFContext, TBsfFree>;
using FramePtr = std::unique_ptr<AVFrame, TFrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, TPacketFree>;
using BufferPtr = std::unique_ptr<AVBufferRef, TBufferUnref>;
using SubtitleContentsPtr = std::unique_ptr<AVSubtitle, TSubtitleClear>;
using ChannelLayoutContentsPtr = std::unique_ptr<AVChannelLayout, TChannelLayoutUninit>;
using AmrNbStatePtr = std::unique_ptr<void, TAmrNbStateFree>;

}  // namespace qv
