// From encoder to file: sending frames and taking packets (with their quality and picture
// type), each output stream's bitstream filter chain, and interleaved writing.
#pragma once

#include <cstddef>
#include <vector>

#include "Progress.h"
#include "RunTables.h"
#include "runtime/LibraryPtr.h"

namespace qv {

class TCustomFFmpeg;
struct TPendingOptions;

class TMuxer {
 public:
  TMuxer(TCustomFFmpeg& job, const TPendingOptions& options, TRunProgress& progress);

  // The bitstream filters of every output stream; the muxer's parameters become what the
  // last filter gives.
  void SetUp(std::vector<TOutputRun>& outputs);
  // A frame to the stream's encoder and its packets to the file. Frame null: drain.
  void SendFrame(TOutputRun& o, const AVFrame* frame);
  // A packet in o.PacketTimeBase through the filters to the file; takes its reference.
  void WritePacket(TOutputRun& o, AVPacket* packet);
  // What the stream's filters still hold, at the end of the run.
  void Drain(TOutputRun& o);

 private:
  // The bitstream filters of one output stream.
  struct TStreamFilters {
    std::vector<BsfContextPtr> Filters;
    std::vector<PacketPtr> Packets;  // one per filter, reused
  };

  void SetUpFilters(TOutputRun& o, TStreamFilters& s);
  void ReceivePackets(TOutputRun& o);
  void FilterPacket(TOutputRun& o, std::size_t stage, AVPacket* packet);
  void Mux(TOutputRun& o, AVPacket* packet, AVRational timeBase);

  TCustomFFmpeg& job_;
  const TPendingOptions& p_;
  TRunProgress& progress_;
  PacketPtr packet_;                     // the encoders' packets, reused
  std::vector<TStreamFilters> streams_;  // per output run row
};

}  // namespace qv
