// Opening addresses, files and folders in the desktop (the browser, the mail program, the file
// manager). Tests put a recorder in place so that no test starts a browser.
#pragma once

#include <QUrl>
#include <functional>

namespace qv::app {

using UrlOpener = std::function<bool(const QUrl&)>;

// Through the installed opener, QDesktopServices::openUrl by default.
bool OpenDesktopUrl(const QUrl& url);

// Installs `opener` for as long as it lives.
class ScopedUrlOpener {
 public:
  explicit ScopedUrlOpener(UrlOpener opener);
  ~ScopedUrlOpener();
  ScopedUrlOpener(const ScopedUrlOpener&) = delete;
  ScopedUrlOpener& operator=(const ScopedUrlOpener&) = delete;

 private:
  UrlOpener previous_;
};

}  // namespace qv::app
