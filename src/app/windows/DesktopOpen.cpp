/*
 * Every open goes through one replaceable function kept in a function-local static;
 * ScopedUrlOpener installs another and restores the one it replaced when destroyed, so such scopes
 * must nest.
 */
#include "app/windows/DesktopOpen.h"

#include <QDesktopServices>

namespace qv::app {
namespace {

// Main thread only, like every window.
UrlOpener& Opener() {
  static UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}

}  // namespace

bool OpenDesktopUrl(const QUrl& url) { return Opener()(url); }

ScopedUrlOpener::ScopedUrlOpener(UrlOpener opener) : previous_(std::move(Opener())) {
  Opener() = std::move(opener);
}

ScopedUrlOpener::~ScopedUrlOpener() { Opener() = std::move(previous_); }

}  // namespace qv::app
