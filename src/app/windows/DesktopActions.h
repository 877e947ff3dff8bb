// The desktop's side of the main window: the file manager for a folder, and powering the
// machine off through logind (polkit decides whether the user may).
#pragma once

#include "app/controller/RunView.h"

namespace qv::app {

class DesktopActions final : public IDesktopActions {
 public:
  // Through the desktop's default handler (xdg-open).
  void OpenFolder(const std::string& folder) override;
  // org.freedesktop.login1.Manager.PowerOff on the system bus. Linux has no per-process
  // shutdown privilege to switch on first: polkit asks or refuses, so there is nothing to
  // switch off again after a refusal.
  bool PowerOff() override;
};

}  // namespace qv::app
