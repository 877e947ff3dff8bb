// Owning pointers for the media-library objects a job keeps.
#pragma once

#include <memory>

#include "runtime/LibraryEntries.h"

namespace qv {

// Deleters for the unique_ptr aliases below; unique_ptr calls them only for a non-null pointer.
struct TCodecContextFree {
  void operator()(AVCodecContext* ctx) const;  // under the codec lock
};
struct TFormatContextFree {
  void operator()(AVFormatContext* ctx) const { lib::avformat_free_context(ctx); }
};
struct TSwsContextFree {
  void operator()(SwsContext* ctx) const { lib::sws_freeContext(ctx); }
};
// The free functions that take a pointer's address set only this local copy to null; the
// unique_ptr clears its own pointer.
struct TDictionaryFree {
  void operator()(AVDictionary* dict) const { lib::av_dict_free(&dict); }
};
struct TFilterGraphFree {
  void operator()(AVFilterGraph* graph) const { lib::avfilter_graph_free(&graph); }
};
// av_frame_free also drops the frame's buffer references.
struct TFrameFree {
  void operator()(AVFrame* frame) const { lib::av_frame_free(&frame); }
};
// Drops one reference; the buffer's data is freed with its last reference.
struct TBufferUnref {
  void operator()(AVBufferRef* buffer) const { lib::av_buffer_unref(&buffer); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextFree>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, TFormatContextFree>;
using SwsContextPtr = std::unique_ptr<SwsContext, TSwsContextFree>;
using DictionaryPtr = std::unique_ptr<AVDictionary, TDictionaryFree>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, TFilterGraphFree>;
using FramePtr = std::unique_ptr<AVFrame, TFrameFree>;
using BufferPtr = std::unique_ptr<AVBufferRef, TBufferUnref>;

}  // namespace qv
