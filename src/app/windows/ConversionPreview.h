// The conversion preview window: one small always-on-top tool window per previewing task,
// showing the pictures the task encodes. Closing it stops that task's preview; the conversion
// goes on.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "engine/chain/Preview.h"

namespace qv::app {

// The window itself; main thread only.
class TPreviewForm : public QWidget {
  Q_OBJECT

 public:
  TPreviewForm();

  // Shows one picture (B, G, R rows): the first fixes the window's size; the caption becomes
  // the picture's time. Returns false once the user has closed the window.
  bool PaintFrame(const TBitmap& bitmap, std::int64_t ptsUs);
  bool Closed() const { return closed_; }
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
  bool closed_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;  // from the window's corner to the pointer, while dragging by hand
};

// The factory the encoder component hands to its tasks: each task's window is made on the
// main thread on its first picture and freed there when the task lets go of it.
TPreviewWindowFactory QtPreviewWindowFactory();

}  // namespace qv::app
