// How each input fared, noted as the run reads it, and the verdict on the run once the
// trailers are written (RunOutcome.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "RunTables.h"

namespace qv {

struct TPendingOptions;
struct TRunPlan;

class TRunOutcome {
 public:
  TRunOutcome(TRunPlan& plan, const TRunTables& tables);

  // Input file ended: at its end (AVERROR_EOF) or on a read error.
  void NoteEnd(int file, int error) {
    inputEnded_[file] = true;
    if (error != AVERROR_EOF) inputReadError_[file] = error;
  }
  bool Ended(int file) const { return inputEnded_[file]; }
  // How far the file's timestamps reach, from a packet of stream st.
  void NotePacketRead(int file, const AVPacket* packet, const AVStream* st);
  // A damaged picture or packet: flagged corrupt by the decoder or failing to decode.
  void NoteDamage(int file) { ++inputDamage_[file]; }
  // After a run that was not stopped: throws when an output stream got nothing; records a
  // warning for an input that ended early.
  void Check();

 private:
  TRunPlan& plan_;
  const TPendingOptions& p_;
  const TRunTables& tables_;
  // Per input file: ended, the read error that ended it (0: none or the end of the file),
  // the damaged pictures and packets, and how far its timestamps reached (microseconds).
  std::vector<bool> inputEnded_;
  std::vector<int> inputReadError_, inputDamage_;
  std::vector<std::int64_t> inputReach_;
};

}  // namespace qv
