/*
 * Turns the --type form into conversion tasks by driving the application's options-dialog model
 * the way a user would. It opens the dialog for the output type, selects the entries named on the
 * command line by caption or value, and sets filters and cut. It then confirms and lets the model
 * name the output and build the input and output options. CheckTypeEntries repeats the selection
 * without a folder or name, so bad entries are refused up front. TypeOutputFolder decides where
 * outputs go, and TypeListText lists every type with its opening defaults, as text or JSON.
 */
#include "TypeTasks.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "ExecutableDir.h"
#include "app/model/OptionMapping.h"
#include "app/model/OptionsDialogModel.h"
#include "app/model/OutputCatalogue.h"
#include "app/model/OutputNames.h"
#include "app/model/SystemSettings.h"
#include "app/model/TaskRecords.h"
#include "app/model/TypeAvailability.h"
#include "runtime/StringFormat.h"

namespace qv::cli {
namespace {

using namespace qv::app;

// Option names for error messages; an unlisted value gives an empty name.
const char* OptionOf(DialogList list) {
  switch (list) {
    case DialogList::VideoEncoder:
      return "--vc";
    case DialogList::VideoBitrate:
      return "--vb";
    case DialogList::FrameSize:
      return "--fs";
    case DialogList::FrameRate:
      return "--fr";
    case DialogList::AudioEncoder:
      return "--acodec-caption";
    case DialogList::AudioBitrate:
      return "--ab";
    case DialogList::SampleRate:
      return "--ar";
    case DialogList::Aspect:
      return "--aspect";
    case DialogList::Volume:
      return "--volume";
    case DialogList::Channels:
      return "--channels";
  }
  return "";
}

// A number with an optional k (thousands); nothing for anything else.
std::optional<double> NumberOf(std::string text, bool thousands) {
  double factor = 1;
  if (thousands && !text.empty() && (text.back() == 'k' || text.back() == 'K')) {
    factor = 1000;
    text.pop_back();
  }
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
    return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value * factor;
}

// The value an entry stands for: its caption up to the first space or bracket ("216
// kbps(超低质量)": "216", "480*272  (PSP ...)": "480*272").
std::string ValueOf(const std::string& caption) {
  // Cut before the first character of the set; a caption with none of them is its own value.
  return caption.substr(0, caption.find_first_of(" (\xef"));
}

// Whether the user's text names the entry by its value: sizes as WxH or W*H, bit rates in the
// list's kbit/s or in bit/s ("128", "128k", "128000"), rates and sample rates as numbers.
bool MatchesValue(DialogList list, const std::string& typed, const std::string& caption) {
  const std::string value = ValueOf(caption);
  // A caption that starts with one of the cut characters has no value and can only be chosen by
  // caption.
  if (value.empty()) return false;
  if (list == DialogList::FrameSize) {
    std::string size = typed;
    // Sizes compare as text after x becomes *, so "640x480" matches "640*480" but "640 x 480" does
    // not.
    for (char& c : size)
      if (c == 'x' || c == 'X') c = '*';
    return size == value;
  }
  const std::optional<double> entry = NumberOf(value, false);
  // Entries whose value is not a plain number can only be chosen by caption.
  if (!entry) return false;
  switch (list) {
    case DialogList::VideoBitrate:
    case DialogList::AudioBitrate: {
      // The lists count kbit/s: "128k" and "128" are 128, "128000" is 128 too.
      std::optional<double> kbits = NumberOf(typed, false);
      if (!kbits) {
        const std::optional<double> bits = NumberOf(typed, true);
        // "128k" parses as 128000 with the suffix, which is 128 kbit/s.
        if (bits) kbits = *bits / 1000;
      }
      if (!kbits) return false;
      // The tolerance only absorbs floating rounding; the second test reads the typed number as
      // bit/s.
      return std::abs(*kbits - *entry) < 1e-6 || std::abs(*kbits / 1000 - *entry) < 1e-6;
    }
    case DialogList::FrameRate: {
      const std::optional<double> rate = NumberOf(typed, false);
      // "23.98" matches an entry "23.976", a difference of 0.004.
      return rate && std::abs(*rate - *entry) < 0.011;
    }
    case DialogList::SampleRate: {
      const std::optional<double> rate = NumberOf(typed, true);
      // Accepts a k suffix, so "44.1k" is 44100.
      return rate && std::abs(*rate - *entry) < 0.5;
    }
    default:
      return false;
  }
}

// Picks the entry the user named by its caption or its value, as the dialog would (the video
// encoder with its change rule).
void SelectCaption(OptionsDialogState& state, int typeIndex, DialogList list,
                   const std::string& caption) {
  ComboState& combo = state.List(list);
  int position = -1;
  // Exact captions are searched across the whole list before any value match, so a caption equal
  // to the typed text wins over an earlier entry with the same value.
  for (std::size_t i = 0; i < combo.Items.size() && position < 0; ++i)
    if (combo.Items[i] == caption) position = static_cast<int>(i);
  for (std::size_t i = 0; i < combo.Items.size() && position < 0; ++i)
    if (MatchesValue(list, caption, combo.Items[i])) position = static_cast<int>(i);
  // A disabled list is refused even when the entry exists; the message lists the non-empty entries
  // to choose from.
  if (position < 0 || !combo.Enabled) {
    std::string message =
        Format("%s: type %d has no entry \"%s\"", OptionOf(list), typeIndex, caption.c_str());
    if (!combo.Enabled) message += " (the list is disabled for this type)";
    message += "; its entries (by caption or by value):";
    for (const std::string& item : combo.Items)
      if (!item.empty()) message += "\n  \"" + item + "\"";
    throw std::invalid_argument(message);
  }
  // The video encoder goes through the model's ChangeVideoEncoder instead of a plain Selected
  // write.
  if (list == DialogList::VideoEncoder)
    ChangeVideoEncoder(state, typeIndex, position);
  else
    combo.Selected = position;
}

}  // namespace

std::string TypeOutputFile(const TConvertArgs& args) {
  // Empty means -o is a folder, or no -o was given.
  return args.Inputs.size() == 1 && NamesAFile(args.Output) ? args.Output : std::string();
}

std::string TypeOutputFolder(const TConvertArgs& args) {
  if (!TypeOutputFile(args).empty()) {
    const std::string parent = std::filesystem::path(args.Output).parent_path().string();
    // "out/a.mp4" gives "out"; a bare "a.mp4" has no parent and gives ".".
    return parent.empty() ? "." : parent;
  }
  if (!args.Output.empty()) {
    std::error_code error;
    // A creation error is ignored here; the is_directory check after it refuses both a failed
    // creation and an existing non-folder.
    std::filesystem::create_directories(args.Output, error);
    if (!std::filesystem::is_directory(args.Output))
      throw std::invalid_argument("-o: with --type, a folder for the outputs, not " + args.Output);
    return args.Output;
  }
  // Without -o, the model's startup folder from the application's settings file is used, with an
  // empty home when HOME is unset.
  const char* home = std::getenv("HOME");
  IniFile ini(SettingsFilePath(CurrentSettingsLocations(ExecutableDir())));
  return StartupOutputFolder(ini, home != nullptr ? home : "");
}

TTypeTask MakeTypeTask(const TConvertArgs& args, const std::string& input,
                       const std::string& outputFolder, std::int64_t durationUs,
                       const OutputNameGuard& guard) {
  const OutputType* type = FindOutputType(args.Type);
  if (type == nullptr)
    throw std::invalid_argument(Format("--type: no output type %d (--list-types)", args.Type));
  // One input against several changes how the model names outputs, and --cut needs a single input.
  const AddKind kind = args.Inputs.size() == 1 ? AddKind::SingleFile : AddKind::MultiFile;

  ConversionSettings settings;
  settings.SourceFile = input;
  settings.OutputFolder = outputFolder;
  settings.OutputTypeIndex = type->Index;
  OptionsDialogState state;
  // Fills the state with the type's defaults for this source; the command-line choices must come
  // after it or they would be overwritten.
  ShowOptionsDialog(state, settings);
  for (const auto& [list, caption] : args.Captions)
    SelectCaption(state, type->Index, list, caption);
  // Filters are copied only when the type enables them; otherwise requested flips are refused
  // rather than dropped.
  if (state.FiltersEnabled) {
    state.HFlip = args.HFlip;
    state.VFlip = args.VFlip;
    state.Negate = args.Negate;
  } else if (args.HFlip || args.VFlip || args.Negate) {
    throw std::invalid_argument(Format("type %d takes no picture filters", type->Index));
  }
  if (args.CutGiven) {
    if (kind != AddKind::SingleFile) throw std::invalid_argument("--cut: only with one input");
    // A negative duration means unknown and is passed as no probe; the clip is switched on before
    // the boxes are set, and the confirm step then validates them.
    ApplyDurationProbe(state,
                       durationUs >= 0 ? std::optional<std::int64_t>(durationUs) : std::nullopt);
    SetClipChecked(state, true);
    state.ClipBoxes = args.Cut;
  }
  const ConfirmResult confirmed = ConfirmOptionsDialog(state, settings);
  // Every refusal at confirm is reported under --cut.
  if (!confirmed.Accepted) throw std::invalid_argument("--cut: " + confirmed.Message);

  const ExistingFilePolicy policy =
      args.Overwrite ? ExistingFilePolicy::Overwrite : ExistingFilePolicy::NewName;
  const std::string file = TypeOutputFile(args);
  const std::string candidate = file.empty() ? CandidateOutputName(settings, kind) : file;
  TTypeTask task;
  // An output counts as existing when NewName would rename it, but not when the rename comes from
  // clashing with an input or an earlier task's name. A skipped task returns with no options.
  if (args.SkipExisting &&
      ApplyExistingFilePolicy(candidate, ExistingFilePolicy::NewName, guard) != candidate &&
      !guard.IsInput(candidate) && !guard.Taken(candidate))
    return task;  // skipped: no file name
  // The name the user typed is not changed behind their back: it is refused.
  if (!file.empty() && guard.IsInput(file))
    throw std::invalid_argument("the output " + file + " would replace an input");
  // The guard is only read here (const), so recording the chosen name for later inputs is left to
  // the guard's owner.
  const std::string name = file.empty() ? ChooseOutputName(settings, kind, policy, guard)
                                        : ApplyExistingFilePolicy(file, policy, guard);

  task.Input = MakeInputOptions(settings, kind);
  task.Output = MakeOutputOptions(settings, name, kind);
  // Availability is judged on the final output options; a non-empty reason refuses the task.
  const std::string reason = UnavailableReason(task.Output);
  if (!reason.empty())
    throw std::invalid_argument(Format("type %d (%s) cannot be converted here: %s", type->Index,
                                       std::string(type->Caption).c_str(), reason.c_str()));
  return task;
}

// Only the first input is used as the source, with no folder and no confirm step, so cut boxes are
// not validated here.
void CheckTypeEntries(const TConvertArgs& args) {
  const OutputType* type = FindOutputType(args.Type);
  if (type == nullptr)
    throw std::invalid_argument(Format("--type: no output type %d (--list-types)", args.Type));
  ConversionSettings settings;
  settings.SourceFile = args.Inputs.empty() ? std::string() : args.Inputs.front();
  settings.OutputTypeIndex = type->Index;
  OptionsDialogState state;
  ShowOptionsDialog(state, settings);
  for (const auto& [list, caption] : args.Captions)
    SelectCaption(state, type->Index, list, caption);
  if (!state.FiltersEnabled && (args.HFlip || args.VFlip || args.Negate))
    throw std::invalid_argument(Format("type %d takes no picture filters", type->Index));
  if (args.CutGiven && args.Inputs.size() != 1)
    throw std::invalid_argument("--cut: only with one input");
}

namespace {

// Each string is empty when its list is disabled; the codecs are empty when the dialog is not
// accepted.
struct TTypeDefaults {
  std::string VideoEncoder, VideoCodec, Size, Rate, VideoBitrate;
  std::string AudioEncoder, AudioCodec, AudioBitrate, SampleRate;
};

// The entries the options dialog opens a type with, and the encoders they stand for.
TTypeDefaults DefaultsOf(const OutputType& type) {
  ConversionSettings settings;
  // A fixed sample source, so the listed defaults do not depend on any real file.
  settings.SourceFile = "clip.avi";
  settings.OutputTypeIndex = type.Index;
  OptionsDialogState state;
  ShowOptionsDialog(state, settings);
  TTypeDefaults d;
  auto text = [&](DialogList list) {
    const ComboState& combo = state.List(list);
    return combo.Enabled ? combo.Text() : std::string();
  };
  d.VideoEncoder = text(DialogList::VideoEncoder);
  d.Size = ValueOf(text(DialogList::FrameSize));
  d.Rate = ValueOf(text(DialogList::FrameRate));
  d.VideoBitrate = ValueOf(text(DialogList::VideoBitrate));
  d.AudioEncoder = text(DialogList::AudioEncoder);
  d.AudioBitrate = ValueOf(text(DialogList::AudioBitrate));
  d.SampleRate = ValueOf(text(DialogList::SampleRate));
  // Codecs come from real output options, built only when the defaults confirm.
  if (ConfirmOptionsDialog(state, settings).Accepted) {
    const TOutputOptions o =
        MakeOutputOptions(settings, "clip" + std::string(type.FileExt), AddKind::SingleFile);
    d.VideoCodec = o.VideoCodec;
    d.AudioCodec = o.AudioCodec;
  }
  return d;
}

std::string JsonText(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    if (static_cast<unsigned char>(c) < 0x20)
      json += Format("\\u%04x", static_cast<unsigned char>(c));
    else
      json += c;
  }
  return json + "\"";
}

}  // namespace

std::string TypeListText(bool json) {
  std::string text;
  int tab = -1;
  for (const OutputType& type : OutputTypes()) {
    const TypeAvailability availability = CheckOutputType(type);
    const TTypeDefaults d = DefaultsOf(type);
    // The page caption is looked up by the type's tab index.
    const std::string page(OutputPages()[static_cast<std::size_t>(type.Tab)].Caption);
    if (json) {
      // Pointers avoid copies; every key is written, empty or not.
      const std::pair<const char*, const std::string*> fields[] = {
          {"page", &page},
          {"video_encoder", &d.VideoEncoder},
          {"video_codec", &d.VideoCodec},
          {"size", &d.Size},
          {"frame_rate", &d.Rate},
          {"video_kbps", &d.VideoBitrate},
          {"audio_encoder", &d.AudioEncoder},
          {"audio_codec", &d.AudioCodec},
          {"audio_kbps", &d.AudioBitrate},
          {"sample_rate", &d.SampleRate}};
      // Each object starts with ",\n  "; the first comma is removed at the end.
      text += Format(",\n  {\"index\":%d,\"extension\":", type.Index) +
              JsonText(std::string(type.FileExt)) +
              ",\"caption\":" + JsonText(std::string(type.Caption));
      for (const auto& [key, value] : fields)
        text += std::string(",\"") + key + "\":" + JsonText(*value);
      text += std::string(",\"available\":") + (availability.Available ? "true" : "false");
      if (!availability.Available) text += ",\"reason\":" + JsonText(availability.Reason);
      text += "}";
      continue;
    }
    // A heading goes out each time the tab differs from the previous type's.
    if (type.Tab != tab) {
      tab = type.Tab;
      text += "\n" + page + ":\n";
    }
    // Index right-aligned in three columns, extension padded to eight.
    text += Format("  %3d  %-8s %s", type.Index, std::string(type.FileExt).c_str(),
                   std::string(type.Caption).c_str());
    text += availability.Available ? "\n" : "  [unavailable: " + availability.Reason + "]\n";
    std::string video, audio;
    if (!d.VideoEncoder.empty()) {
      video = d.VideoEncoder + (d.VideoCodec.empty() ? "" : " (" + d.VideoCodec + ")");
      // Empty parts are skipped and the rest get units, for example "…, 640*480, 25 fps, 800
      // kbps".
      for (const std::string& part :
           {d.Size, d.Rate.empty() ? d.Rate : d.Rate + " fps",
            d.VideoBitrate.empty() ? d.VideoBitrate : d.VideoBitrate + " kbps"})
        if (!part.empty()) video += ", " + part;
    }
    if (!d.AudioEncoder.empty()) {
      audio = d.AudioEncoder + (d.AudioCodec.empty() ? "" : " (" + d.AudioCodec + ")");
      for (const std::string& part :
           {d.AudioBitrate.empty() ? d.AudioBitrate : d.AudioBitrate + " kbps",
            d.SampleRate.empty() ? d.SampleRate : d.SampleRate + " Hz"})
        if (!part.empty()) audio += ", " + part;
    }
    if (!video.empty()) text += "                 video: " + video + "\n";
    if (!audio.empty()) text += "                 audio: " + audio + "\n";
  }
  // substr(1) drops the leading comma (JSON) or the first heading's leading newline (text).
  if (json) return "[" + text.substr(1) + "\n]\n";
  return text.substr(1);
}

}  // namespace qv::cli
