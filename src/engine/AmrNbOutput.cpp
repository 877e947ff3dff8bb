// The AMR-NB adapter in a run: opened in place of an encoder, fed whole 160-sample frames by
// the audio FIFO, its packets going the way of any encoder's.
#include <string>

#include "Transcoder.h"
#include "runtime/FFmpegLogger.h"

namespace qv {

void TTranscoder::OpenAmrNbEncoder(TOutputRun& o) {
  AVCodecContext* enc = o.Encoder;
  auto fail = [&](const std::string& text) {
    GetLogger().Log(&job_, llError, "%s", text.c_str());
    throw FFmpegException(text);
  };
  // The muxers take whatever they are given, so the encoder's limits are checked here.
  if (enc->ch_layout.nb_channels != 1)
    fail(Format("AMR-NB encodes mono only: output stream #%d.%d has %d channels", o.Slot, o.Out->StreamIndex,
                enc->ch_layout.nb_channels));
  if (enc->sample_rate != kAmrNbSampleRate || enc->sample_fmt != AV_SAMPLE_FMT_S16)
    fail(Format("AMR-NB encodes 8000 Hz 16-bit audio only: output stream #%d.%d has %d Hz", o.Slot,
                o.Out->StreamIndex, enc->sample_rate));
  if (std::string(o.Context->oformat->name) == "amr" && o.Context->nb_streams != 1)
    fail(Format("The amr container holds one audio stream: output file #%d has %u streams", o.Slot,
                o.Context->nb_streams));
  o.AmrNb = std::make_unique<TAmrNbEncoder>(enc->bit_rate);
  enc->frame_size = kAmrNbFrameSamples;
  enc->time_base = {1, kAmrNbSampleRate};
  o.Out->SavedCodecId = AV_CODEC_ID_AMR_NB;
  job_.OpenEncoders.push_back(std::move(o.Out->Encoder));
  if (lib::avcodec_parameters_from_context(o.Stream->codecpar, enc) < 0)
    throw FFmpegException("avcodec_parameters_from_context failed");
  o.Stream->time_base = enc->time_base;
}

void TTranscoder::EncodeAmrNb(TOutputRun& o, const AVFrame* frame) {
  if (frame == nullptr) return;
  AVPacket* pkt = outPacket_.get();
  o.AmrNb->Encode(frame, pkt);
  audioBytes_ += pkt->size;
  WritePacket(o, pkt);
}

}  // namespace qv
