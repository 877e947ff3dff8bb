// Converts one file with the engine, the way the converter will: a job, its options as
// names and values, one input, one output, the run in this thread.
// Usage: qv_bench_convert <input> <output> [name=value ...]   (options apply to the output)
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/FFmpegLogger.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <input> <output> [name=value ...]\n", argv[0]);
    return 2;
  }
  qv::TFFmpegLoader& loader = qv::LibraryLoader();
  loader.SetLibraryPath("");
  if (!loader.LoadKinds(qv::EncoderLibraries)) {
    std::fprintf(stderr, "%s\n", loader.LastError().c_str());
    return 1;
  }
  qv::GetLogger().SetTriggerEventInMainThread(false);
  // QV_BENCH_LOG=1 prints the log (for looking into a failing conversion).
  const bool verbose = std::getenv("QV_BENCH_LOG") != nullptr;
  qv::GetLogger().SetLogLevel(verbose ? qv::llVerbose : qv::llError);
  if (verbose)
    qv::GetLogger().SetOnLog(
        [](const void*, std::uint32_t, qv::TLogLevel, const std::string& line) {
          std::fprintf(stderr, "%s\n", line.c_str());
        });
  try {
    qv::TCustomFFmpeg job(4);
    job.ResetOptions();
    job.SetVerbose(-1);
    if (!job.OpenInputFile(argv[1])) {
      std::fprintf(stderr, "%s\n", job.LastError().c_str());
      return 1;
    }
    for (int i = 3; i < argc; ++i) {
      const std::string arg = argv[i];
      const auto eq = arg.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "bad option %s\n", argv[i]);
        return 2;
      }
      job.ParseOption(arg.substr(0, eq), arg.substr(eq + 1));
    }
    if (job.OpenOutputFile(argv[2], false) < 0) {
      std::fprintf(stderr, "%s\n", job.LastError().c_str());
      return 1;
    }
    job.Start(false);
    if (job.ErrorOccurred()) {
      std::fprintf(stderr, "%s\n", job.ErrorMessage().c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
