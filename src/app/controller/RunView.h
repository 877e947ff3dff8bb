// What the conversion controller needs from the main window: its rows, its controls, its
// boxes and its run choices. The window implements it; the controller holds no widget.
#pragma once

#include <cstdint>
#include <string>

#include "app/model/ControlStates.h"
#include "app/model/OutputNames.h"

namespace qv::app {

inline constexpr int kProgressColumn = 5;

// The selectors a run reads, by entry index.
struct RunChoices {
  std::string OutputFolder;  // the folder edit's text
  ExistingFilePolicy Policy = ExistingFilePolicy::NewName;
  int CpuUsage = 3;     // "正常转换"
  int Concurrency = 0;  // "1个文件"
};

// "全部文件转换完毕后：".
enum class AfterAllAction { Nothing = 0, PowerOff = 1, OpenFolder = 2 };

class IRunView {
 public:
  virtual ~IRunView() = default;

  virtual int RowCount() const = 0;
  virtual int SelectedRow() const = 0;  // -1: none
  virtual std::string RowState(int row) const = 0;
  virtual void SetRowState(int row, const std::string& state) = 0;
  virtual void SetRowTime(int row, const std::string& text) = 0;
  // A row or column outside the list does nothing.
  virtual void SetProgress(int row, int column, std::int64_t percent) = 0;
  // Beyond the design: the estimated time left, shown in the progress cell; empty hides it.
  virtual void SetRowRemaining(int row, const std::string& text) = 0;
  // A row whose task could not be made again at the start of a run.
  virtual void SetRowFailed(int row, const std::string& reason) = 0;

  virtual void EnterState(WindowState state) = 0;
  virtual void SetStopEnabled(bool enabled) = 0;
  virtual RunChoices Choices() const = 0;
  virtual AfterAllAction AfterAll() const = 0;

  virtual void ClearLog() = 0;
  virtual void AppendLog(const std::string& line) = 0;
  // A task's error: its message, the application title as caption, a warning icon.
  virtual void ShowTaskError(const std::string& message) = 0;
  // "您确实要终止目前的转换工作吗？" with OK and Cancel; true for OK.
  virtual bool ConfirmStop() = 0;
};

// The desktop's side of the all-done actions; tests put a recorder in its place, so that no
// test ever powers a machine off.
class IDesktopActions {
 public:
  virtual ~IDesktopActions() = default;
  // Shows the folder in the file manager.
  virtual void OpenFolder(const std::string& folder) = 0;
  // Asks the system to power off; false when it refused.
  virtual bool PowerOff() = 0;
};

}  // namespace qv::app
