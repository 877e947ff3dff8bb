#include "app/windows/DesktopActions.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QUrl>

namespace qv::app {

void DesktopActions::OpenFolder(const std::string& folder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

bool DesktopActions::PowerOff() {
  QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", QDBusConnection::systemBus());
  if (!manager.isValid()) return false;
  // Not interactive: the run ended unattended, so there is nobody to answer a password prompt.
  const QDBusReply<void> reply = manager.call("PowerOff", false);
  return reply.isValid();
}

}  // namespace qv::app
