// The native X11 window inside the black preview panel that the player draws into. Qt paints
// nothing on it; its expose and resize notices go to the player, which draws the picture
// again.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

namespace qv::app {

class TVideoSurface : public QWidget {
  Q_OBJECT

 public:
  explicit TVideoSurface(QWidget* parent);

  // The X11 window id, made on first use; 0 on a platform other than xcb, which has no X11
  // window to lend the player.
  std::uintptr_t NativeHandle();
  void SetOnExposed(std::function<void(int width, int height)> handler) {
    onExposed_ = std::move(handler);
  }

  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void(int, int)> onExposed_;
};

}  // namespace qv::app
