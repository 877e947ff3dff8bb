// What a run made, looked at once the trailers are written: an output stream that got no
// packet means the run failed (nothing was encoded), and an input that ended early, on a read
// error, with damaged packets or well short of its own duration, is a warning in the result.
#include "RunOutcome.h"

#include <algorithm>

#include "engine/setup/RunPlan.h"
#include "runtime/OpenErrorText.h"
#include "runtime/StringFormat.h"
#include "runtime/UnicodeProtocol.h"

namespace qv {
namespace {

constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

std::string Clock(std::int64_t us) {
  const std::int64_t cs = std::max<std::int64_t>(us, 0) / 10000;
  return Format("%02lld:%02lld:%02lld.%02lld", static_cast<long long>(cs / 360000),
                static_cast<long long>(cs / 6000 % 60), static_cast<long long>(cs / 100 % 60),
                static_cast<long long>(cs % 100));
}

}  // namespace

TRunOutcome::TRunOutcome(TRunPlan& plan, const TRunTables& tables)
    : plan_(plan),
      p_(plan.Options),
      tables_(tables),
      inputEnded_(plan.InputCount, false),
      inputReadError_(plan.InputCount, 0),
      inputDamage_(plan.InputCount, 0),
      inputReach_(plan.InputCount, INT64_MIN) {}

void TRunOutcome::NotePacketRead(int file, const AVPacket* packet, const AVStream* st) {
  std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
  if (ts == AV_NOPTS_VALUE) return;
  if (packet->duration > 0) ts += packet->duration;
  inputReach_[file] =
      std::max(inputReach_[file], lib::av_rescale_q(ts, st->time_base, kMicroseconds));
}

void TRunOutcome::Check() {
  // Inputs first: their warning explains an empty output too.
  std::string warning;
  for (int f = 0; f < plan_.InputCount; ++f) {
    const AVFormatContext* ic = plan_.Inputs[f];
    const std::string name = FromLibraryFileName(ic->url != nullptr ? ic->url : "");
    std::string text;
    if (inputReadError_[f] < 0) {
      text = Format("input #%d (%s) ended early: %s", f, name.c_str(),
                    OpenErrorText(inputReadError_[f]).c_str());
    } else if (inputDamage_[f] > 0) {
      text = Format("input #%d (%s) holds damaged data (%d damaged packets or pictures)", f,
                    name.c_str(), inputDamage_[f]);
    } else if (inputEnded_[f] && !plan_.JoinMode && !p_.Shortest && ic->duration > 0 &&
               ic->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
      // A file cut short still announces its whole length.
      bool pastRecording = false;
      for (const TInputRun& in : tables_.Inputs)
        pastRecording |= in.In->FileIndex == f && in.In->PastRecordingTime;
      const std::int64_t start = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
      const std::int64_t missing = start + ic->duration - inputReach_[f];
      if (!pastRecording && inputReach_[f] != INT64_MIN &&
          missing > std::max<std::int64_t>(1000000, ic->duration / 10))
        text =
            Format("input #%d (%s) ended at %s of %s: the file may be truncated", f, name.c_str(),
                   Clock(inputReach_[f] - start).c_str(), Clock(ic->duration).c_str());
    }
    if (!text.empty()) warning += (warning.empty() ? "" : "; ") + text;
  }
  if (!warning.empty()) plan_.Warn(warning);

  for (const TOutputRun& o : tables_.Outputs) {
    const AVMediaType type = o.Stream->codecpar->codec_type;
    // A subtitle stream may rightly stay empty over the converted range.
    if (o.Packets > 0 || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)) continue;
    const int slot = plan_.JoinMode ? 0 : o.Slot;
    bool anyPacket = false;
    for (const TOutputRun& other : tables_.Outputs)
      anyPacket |= (plan_.JoinMode || other.Slot == slot) && other.Packets > 0;
    TOutputSlot& file = plan_.Slots[slot];
    // A file this run created and put nothing into is no use to anyone.
    if (!anyPacket && file.Created) file.RemoveAfterRun = true;
    std::string text =
        Format("Output file #%d is empty, nothing was encoded for stream #%d.%d (%s)", slot, slot,
               o.Out->StreamIndex, MediaTypeName(type));
    const TInputRun& in = tables_.Inputs[o.Source];
    const AVFormatContext* ic = plan_.Inputs[in.In->FileIndex];
    if (p_.RecordingTime <= 0)
      text += ": the duration is 0";
    else if (p_.StartTime > 0 && ic->duration > 0 && p_.StartTime >= ic->duration)
      text += Format(": the start position %s lies past the end of the input (%s)",
                     Clock(p_.StartTime).c_str(), Clock(ic->duration).c_str());
    else if (!warning.empty())
      text += ": " + warning;
    throw FFmpegException(text);
  }
}

}  // namespace qv
