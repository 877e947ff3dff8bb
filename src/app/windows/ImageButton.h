// A button that is only a picture, with another picture while the mouse is over it; its hint
// is its tooltip, its status-bar text and its accessible name.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include "app/windows/PreviewPictures.h"

namespace qv::app {

class TImageButton : public QAbstractButton {
  Q_OBJECT

 public:
  TImageButton(const char* objectName, const char* hint, ButtonPictures pictures,
               QWidget* parent = nullptr);

  void SetPictures(ButtonPictures pictures);
  const ButtonPictures& Pictures() const { return pictures_; }
  // The picture on screen now.
  const QPixmap& Shown() const { return underMouse() ? pictures_.Hover : pictures_.Normal; }

  QSize sizeHint() const override { return pictures_.Normal.size(); }

 signals:
  // A mouse button went down on the button (global position), before any click.
  void MouseDown(const QPoint& global, Qt::MouseButton button);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ButtonPictures pictures_;
};

}  // namespace qv::app
