#include "TypeTasks.h"

#include <cstdlib>
#include <filesystem>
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

const char* OptionOf(DialogList list) {
  switch (list) {
    case DialogList::VideoEncoder: return "--vc";
    case DialogList::VideoBitrate: return "--vb";
    case DialogList::FrameSize: return "--fs";
    case DialogList::FrameRate: return "--fr";
    case DialogList::AudioEncoder: return "--acodec-caption";
    case DialogList::AudioBitrate: return "--ab";
    case DialogList::SampleRate: return "--ar";
    case DialogList::Aspect: return "--aspect";
    case DialogList::Volume: return "--volume";
    case DialogList::Channels: return "--channels";
  }
  return "";
}

// Picks the entry the user named, as the dialog would (the video encoder with its change rule).
void SelectCaption(OptionsDialogState& state, int typeIndex, DialogList list, const std::string& caption) {
  ComboState& combo = state.List(list);
  int position = -1;
  for (std::size_t i = 0; i < combo.Items.size(); ++i)
    if (combo.Items[i] == caption) position = static_cast<int>(i);
  if (position < 0 || !combo.Enabled) {
    std::string message = Format("%s: type %d has no entry \"%s\"", OptionOf(list), typeIndex, caption.c_str());
    if (!combo.Enabled) message += " (the list is disabled for this type)";
    message += "; its entries:";
    for (const std::string& item : combo.Items)
      if (!item.empty()) message += "\n  \"" + item + "\"";
    throw std::invalid_argument(message);
  }
  if (list == DialogList::VideoEncoder)
    ChangeVideoEncoder(state, typeIndex, position);
  else
    combo.Selected = position;
}

}  // namespace

std::string TypeOutputFile(const TConvertArgs& args) {
  return args.Inputs.size() == 1 && NamesAFile(args.Output) ? args.Output : std::string();
}

std::string TypeOutputFolder(const TConvertArgs& args) {
  if (!TypeOutputFile(args).empty()) {
    const std::string parent = std::filesystem::path(args.Output).parent_path().string();
    return parent.empty() ? "." : parent;
  }
  if (!args.Output.empty()) {
    std::error_code error;
    std::filesystem::create_directories(args.Output, error);
    if (!std::filesystem::is_directory(args.Output))
      throw std::invalid_argument("-o: with --type, a folder for the outputs, not " + args.Output);
    return args.Output;
  }
  const char* home = std::getenv("HOME");
  IniFile ini(SettingsFilePath(CurrentSettingsLocations(ExecutableDir())));
  return StartupOutputFolder(ini, home != nullptr ? home : "");
}

TTypeTask MakeTypeTask(const TConvertArgs& args, const std::string& input, const std::string& outputFolder,
                       std::int64_t durationUs, const OutputNameGuard& guard) {
  const OutputType* type = FindOutputType(args.Type);
  if (type == nullptr) throw std::invalid_argument(Format("--type: no output type %d (--list-types)", args.Type));
  const AddKind kind = args.Inputs.size() == 1 ? AddKind::SingleFile : AddKind::MultiFile;

  ConversionSettings settings;
  settings.SourceFile = input;
  settings.OutputFolder = outputFolder;
  settings.OutputTypeIndex = type->Index;
  OptionsDialogState state;
  ShowOptionsDialog(state, settings);
  for (const auto& [list, caption] : args.Captions) SelectCaption(state, type->Index, list, caption);
  if (state.FiltersEnabled) {
    state.HFlip = args.HFlip;
    state.VFlip = args.VFlip;
    state.Negate = args.Negate;
  } else if (args.HFlip || args.VFlip || args.Negate) {
    throw std::invalid_argument(Format("type %d takes no picture filters", type->Index));
  }
  if (args.CutGiven) {
    if (kind != AddKind::SingleFile) throw std::invalid_argument("--cut: only with one input");
    ApplyDurationProbe(state, durationUs >= 0 ? std::optional<std::int64_t>(durationUs) : std::nullopt);
    SetClipChecked(state, true);
    state.ClipBoxes = args.Cut;
  }
  const ConfirmResult confirmed = ConfirmOptionsDialog(state, settings);
  if (!confirmed.Accepted) throw std::invalid_argument("--cut: " + confirmed.Message);

  const ExistingFilePolicy policy = args.Overwrite ? ExistingFilePolicy::Overwrite : ExistingFilePolicy::NewName;
  const std::string file = TypeOutputFile(args);
  const std::string candidate = file.empty() ? CandidateOutputName(settings, kind) : file;
  TTypeTask task;
  if (args.SkipExisting && ApplyExistingFilePolicy(candidate, ExistingFilePolicy::NewName, guard) != candidate &&
      !guard.IsInput(candidate) && !guard.Taken(candidate))
    return task;  // skipped: no file name
  // The name the user typed is not changed behind their back: it is refused.
  if (!file.empty() && guard.IsInput(file)) throw std::invalid_argument("the output " + file + " would replace an input");
  const std::string name =
      file.empty() ? ChooseOutputName(settings, kind, policy, guard) : ApplyExistingFilePolicy(file, policy, guard);

  task.Input = MakeInputOptions(settings, kind);
  task.Output = MakeOutputOptions(settings, name, kind);
  const std::string reason = UnavailableReason(task.Output);
  if (!reason.empty())
    throw std::invalid_argument(Format("type %d (%s) cannot be converted here: %s", type->Index,
                                       std::string(type->Caption).c_str(), reason.c_str()));
  return task;
}

std::string TypeListText() {
  std::string text;
  int tab = -1;
  for (const OutputType& type : OutputTypes()) {
    if (type.Tab != tab) {
      tab = type.Tab;
      text += "\n" + std::string(OutputPages()[static_cast<std::size_t>(tab)].Caption) + ":\n";
    }
    const TypeAvailability availability = CheckOutputType(type);
    text += Format("  %3d  %-8s %s", type.Index, std::string(type.FileExt).c_str(), std::string(type.Caption).c_str());
    text += availability.Available ? "\n" : "  [unavailable: " + availability.Reason + "]\n";
  }
  return text.substr(1);
}

}  // namespace qv::cli
