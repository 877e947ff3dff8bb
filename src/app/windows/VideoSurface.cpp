#include "app/windows/VideoSurface.h"

#include <QGuiApplication>

namespace qv::app {

TVideoSurface::TVideoSurface(QWidget* parent) : QWidget(parent) {
  setObjectName("VideoSurface");
  // SDL draws here: Qt must neither fill nor flush its backing store over the picture.
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

std::uintptr_t TVideoSurface::NativeHandle() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
  return static_cast<std::uintptr_t>(winId());
}

void TVideoSurface::paintEvent(QPaintEvent*) {
  if (onExposed_) onExposed_(width(), height());
}

void TVideoSurface::resizeEvent(QResizeEvent*) {
  if (onExposed_) onExposed_(width(), height());
}

}  // namespace qv::app
