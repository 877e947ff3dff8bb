// The preview's seek bar: a click puts the handle under the mouse at once and a drag follows
// it, one value per pixel; the press and the release are reported apart from the value.
#pragma once

#include <QSlider>

namespace qv::app {

class TSeekBar : public QSlider {
  Q_OBJECT

 public:
  explicit TSeekBar(QWidget* parent = nullptr);

  // The value under x (widget coordinates).
  int ValueAt(int x) const;

 signals:
  void MouseDown();
  void MouseUp();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool dragging_ = false;
};

}  // namespace qv::app
