// Run-start setup: fills the run tables from the plan, pairs output streams with their
// sources, sets up stream copy or encoding, opens the codecs, and writes what goes before the
// first packet (metadata, chapters, headers). RunSetupStreams.cpp and RunSetupOpen.cpp.
#pragma once

#include <cstdint>

#include "RunTables.h"

namespace qv {

class TCustomFFmpeg;
struct TPendingOptions;
struct TRunPlan;

class TRunSetup {
 public:
  TRunSetup(TCustomFFmpeg& job, TRunPlan& plan, TRunTables& tables);
  // The second-pass statistics are ours; the encoders read them only when they open.
  ~TRunSetup();
  TRunSetup(const TRunSetup&) = delete;
  TRunSetup& operator=(const TRunSetup&) = delete;

  // The run tables, each output stream's source and its copy or encoding parameters.
  void SetUpStreams();
  // Encoders, then the decoders they left unopened.
  void OpenCodecs();
  void InitialTimestamps();
  void MapMetadata();
  void CopyChapters();
  void WriteHeaders();
  // The output files and the stream mapping, as the log shows them.
  void ListStreams();
  // The encoders' global headers, in bytes.
  std::int64_t HeaderBytes() const { return headerBytes_; }

 private:
  int FindInput(int file, int stream) const;
  void SetUpTables();
  void PairStreams();
  void SetUpStream(TOutputRun& o);
  void SetUpStreamCopy(TOutputRun& o, const TInputRun& in);
  void SetUpEncoding(TOutputRun& o, TInputRun& in);
  void SetUpPassLog(TOutputRun& o, int index);
  void OpenEncoders();
  void OpenDecoders();
  void OpenDecoder(TInputRun& in);

  TCustomFFmpeg& job_;
  TRunPlan& plan_;
  const TPendingOptions& p_;
  TRunTables& tables_;
  std::int64_t headerBytes_ = 0;
};

}  // namespace qv
