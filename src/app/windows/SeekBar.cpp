/*
 * A horizontal slider whose mouse handling replaces QSlider's paging. A left press sets the value
 * under the pointer and starts a drag, moves update it while dragging_ is set, and the left
 * release sets the final value; MouseDown and MouseUp bracket the drag.
 */
#include "app/windows/SeekBar.h"

#include <QMouseEvent>
#include <QStyle>

namespace qv::app {

TSeekBar::TSeekBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setObjectName("kelTrackBar1");
  setAccessibleName(QString::fromUtf8("播放进度"));
  setFocusPolicy(Qt::StrongFocus);
  setTickPosition(QSlider::TicksBelow);
}

int TSeekBar::ValueAt(int x) const {
  // Maps x over a span of width-1 pixels; on a 101-pixel bar ranging 0 to 1000, x = 50 gives 500,
  // and positions past either end give the minimum or the maximum.
  return QStyle::sliderValueFromPosition(minimum(), maximum(), x, width() - 1);
}

void TSeekBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  dragging_ = true;
  // The slider counts as pressed for the whole drag, so isSliderDown() is true while the value
  // follows the mouse.
  setSliderDown(true);
  setValue(ValueAt(qRound(event->position().x())));
  emit MouseDown();
  event->accept();
}

void TSeekBar::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) setValue(ValueAt(qRound(event->position().x())));
  event->accept();
}

void TSeekBar::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  dragging_ = false;
  // The final value is set before the slider is released, so whoever reacts to the release already
  // reads the release position.
  setValue(ValueAt(qRound(event->position().x())));
  setSliderDown(false);
  emit MouseUp();
  event->accept();
}

}  // namespace qv::app
