/*
 * Draws a button that is only a picture. paintEvent paints whatever Shown() picks (the hover
 * picture while under the mouse, otherwise the normal one), shifted one pixel while pressed. When
 * the button has focus it adds a style focus frame inset by two pixels. The enter and leave
 * handlers only repaint so the picture follows the mouse. A press emits MouseDown with the global
 * position after the base class has handled it.
 */
#include "app/windows/ImageButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace qv::app {

TImageButton::TImageButton(const char* objectName, const char* hint, ButtonPictures pictures,
                           QWidget* parent)
    : QAbstractButton(parent), pictures_(std::move(pictures)) {
  setObjectName(objectName);
  const QString text = QString::fromUtf8(hint);
  setToolTip(text);
  setStatusTip(text);
  setAccessibleName(text);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // The size is fixed once from the normal picture; SetPictures repaints but does not resize, so
  // new pictures are expected to match it.
  setFixedSize(pictures_.Normal.size());
}

void TImageButton::SetPictures(ButtonPictures pictures) {
  pictures_ = std::move(pictures);
  update();
}

void TImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Pressed: the picture sinks by a pixel.
  p.drawPixmap(isDown() ? QPoint(1, 1) : QPoint(0, 0), Shown());
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

void TImageButton::mousePressEvent(QMouseEvent* event) {
  QAbstractButton::mousePressEvent(event);
  emit MouseDown(event->globalPosition().toPoint(), event->button());
}

void TImageButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void TImageButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

}  // namespace qv::app
