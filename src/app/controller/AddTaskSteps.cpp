/*
 * Adds one source file to the component in a fixed order: probe that it opens, create its task,
 * choose an output name clear of the guard, then set the output. The first failing step ends the
 * add and is recorded with its error; AddFailureLogLine turns that result into its log line.
 */
#include "app/controller/AddTaskSteps.h"

namespace qv::app {

AddResult AddTaskFor(TEncorix& encorix, const ConversionSettings& settings, AddKind kind,
                     ExistingFilePolicy policy, const OutputNameGuard& guard) {
  AddResult result;
  result.InputOptions = MakeInputOptions(settings, kind);
  const std::string& source = settings.SourceFile;
  if (!encorix.Probe().LoadFile(source)) {
    result.Step = AddStep::ProbeFailed;
    result.Error = encorix.Probe().LastError();
    return result;
  }
  // The probe only checked that the file can be read; the task opens it again itself.
  encorix.Probe().CloseFile();
  const int task = encorix.AddTask(source, &result.InputOptions);
  if (task < 0) {
    result.Step = AddStep::TaskRefused;
    result.Error = encorix.LastError();
    return result;
  }
  const std::string name = ChooseOutputName(settings, kind, policy, guard);
  result.OutputOptions = MakeOutputOptions(settings, name, kind);
  // result.OutputOptions keeps the options as made, and the component is given a separate copy
  // through its pointer.
  TOutputOptions handedOver = result.OutputOptions;
  if (!encorix.SetOutputFile(task, name, &handedOver)) {
    result.Step = AddStep::OutputFailed;
    result.Error = encorix.LastError();
    // Removing the task leaves no task without an output, so OutputFailed means the component is
    // back as it was.
    encorix.RemoveTask(task);
  }
  return result;
}

OutputNameGuard ListNameGuard(const TaskSlotTable& slots, const std::string& extraInput,
                              bool takeOutputs) {
  std::vector<std::string> inputs;
  const std::vector<int> full = slots.FullSlots();
  for (const int slot : full) inputs.push_back(slots[slot].InputOptions.FileName);
  if (!extraInput.empty()) inputs.push_back(extraInput);
  OutputNameGuard guard(inputs);
  if (takeOutputs)
    for (const int slot : full) guard.Take(slots[slot].OutputOptions.FileName);
  return guard;
}

std::string AddFailureLogLine(const AddResult& result) {
  switch (result.Step) {
    case AddStep::ProbeFailed:
      return kLogProbeFailed + result.Error;
    case AddStep::TaskRefused:
      return kLogTaskRefused + result.Error;
    case AddStep::OutputFailed:
      return kLogOutputFailed + result.Error;
    case AddStep::Added:
      break;
  }
  return kLogLoaded;
}

}  // namespace qv::app
