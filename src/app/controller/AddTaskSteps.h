// The component's part of adding one file: probe it, create its task, choose the output name
// and create the output. The window shows the dialogs before and the row after.
#pragma once

#include <string>

#include "app/model/ConversionSettings.h"
#include "app/model/OutputNames.h"
#include "app/model/TaskRecords.h"
#include "app/model/TaskSlots.h"
#include "component/Encorix.h"

namespace qv::app {

// Log texts of an add (each is written between empty lines).
inline constexpr const char* kLogLoaded = "装入成功.";
inline constexpr const char* kLogProbeFailed = "***文件打开失败 ";
inline constexpr const char* kLogTaskRefused = "***打开文件失败: ";
inline constexpr const char* kLogOutputFailed = "***不能进行正常转换: ";
inline constexpr const char* kLogTaskWarning = "***警告: ";
inline constexpr const char* kProbeFailedBox = "无法识别的音频或视频文件！";

enum class AddStep {
  Added,         // task and output created
  ProbeFailed,   // the probe could not open the file; no task
  TaskRefused,   // AddTask failed; no task
  OutputFailed,  // SetOutputFile failed; the task was removed again
};

struct AddResult {
  AddStep Step = AddStep::Added;
  std::string Error;  // the probe's or the component's LastError
  TInputOptions InputOptions;
  TOutputOptions OutputOptions;  // filled from OutputFailed on
};

// settings.SourceFile is the file to add.
// guard: the list's inputs and the outputs its rows already name (ListNameGuard), so a new
// row never writes over one of them.
AddResult AddTaskFor(TEncorix& encorix, const ConversionSettings& settings, AddKind kind,
                     ExistingFilePolicy policy, const OutputNameGuard& guard = {});

// What an output of the list must keep clear of: every row's input and `extraInput` (a file
// being added), and, with takeOutputs, the output names the rows hold. Outputs are made only
// when a run starts, so two rows could otherwise be given the same new file.
OutputNameGuard ListNameGuard(const TaskSlotTable& slots, const std::string& extraInput,
                              bool takeOutputs);

// The log line of a failed step, without its surrounding empty lines.
std::string AddFailureLogLine(const AddResult& result);

}  // namespace qv::app
