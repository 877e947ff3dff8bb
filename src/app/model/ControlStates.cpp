/*
 * Maps a window state, and for AfterRemoval whether rows remain, to the controls that are enabled;
 * each case turns on only the flags it names.
 */
#include "app/model/ControlStates.h"

namespace qv::app {

ControlEnables EnabledControls(WindowState state, bool rowsRemain) {
  ControlEnables on;
  switch (state) {
    case WindowState::StartupEmpty:
      // The list's move buttons start enabled; they do nothing on an empty list.
      on.Add = on.MoveButtons = on.Settings = true;
      break;
    case WindowState::Ready:
    case WindowState::Ended:
      on.Add = on.Remove = on.ToolbarClear = on.ListClear = on.MoveButtons = on.Start =
          on.Settings = true;
      break;
    case WindowState::AfterRemoval:
      on.Add = on.Settings = true;
      // These four need rows; Add and Settings stay on either way.
      on.ToolbarClear = on.ListClear = on.MoveButtons = on.Start = rowsRemain;
      break;
    case WindowState::Cleared:
      on.Add = on.Settings = true;
      break;
    case WindowState::Converting:
      on.Pause = on.Stop = true;
      break;
    case WindowState::Paused:
      // Start resumes here, since StartOrResume resumes when paused.
      on.Start = on.Stop = true;
      break;
  }
  return on;
}

}  // namespace qv::app
