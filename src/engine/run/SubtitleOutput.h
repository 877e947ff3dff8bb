// Subtitle output: encoding (no send/receive for subtitles in this library generation), DVB
// subtitles as two packets.
#pragma once

#include <cstdint>
#include <vector>

#include "Muxing.h"
#include "RunTables.h"
#include "runtime/LibraryPtr.h"

namespace qv {

class TCustomFFmpeg;
struct TPendingOptions;

class TSubtitleOut {
 public:
  TSubtitleOut(TCustomFFmpeg& job, const TPendingOptions& options, TMuxer& muxer);

  // One decoded subtitle for an output stream that encodes subtitles.
  void Output(TOutputRun& o, AVSubtitle* subtitle);

 private:
  TCustomFFmpeg& job_;
  const TPendingOptions& p_;
  TMuxer& muxer_;
  std::vector<std::uint8_t> buffer_;  // the encoder's output, made on the first subtitle
  PacketPtr packet_;
};

}  // namespace qv
