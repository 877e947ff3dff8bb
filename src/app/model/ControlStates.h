// Which of the main window's controls are enabled in each state of the window.
// "全部文件转换完毕后：" and the folder's "打开" stay enabled in every state, so they are not
// listed.
#pragma once

namespace qv::app {

enum class WindowState {
  StartupEmpty,  // the window was just created
  Ready,         // after an add
  AfterRemoval,  // a row was removed; "移除" waits for the next selection
  Cleared,       // the list was cleared
  Converting,
  Paused,
  Ended,  // the run ended (the same as ready)
};

struct ControlEnables {
  bool Add = false;     // toolbar "添加" and its menu
  bool Remove = false;  // both "移除" buttons
  bool ToolbarClear = false;
  bool ListClear = false;    // "清空" under the list
  bool MoveButtons = false;  // "上移", "下移"
  bool Start = false;        // "转换" (resumes while paused)
  bool Pause = false;
  bool Stop = false;
  bool Settings = false;  // "浏览..." and the CPU, concurrency and existing-file selectors

  bool operator==(const ControlEnables&) const = default;
};

// rowsRemain only matters after a removal.
ControlEnables EnabledControls(WindowState state, bool rowsRemain);

}  // namespace qv::app
