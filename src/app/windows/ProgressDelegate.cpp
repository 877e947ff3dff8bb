/*
 * Paints the file list's progress column as a style-drawn progress bar whenever the model gives a
 * ProgressRole value, and leaves every other cell to the base delegate.
 */
#include "app/windows/ProgressDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <algorithm>

#include "app/windows/FileListModel.h"

namespace qv::app {

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QVariant progress = index.data(FileListModel::ProgressRole);
  // A cell in another column, or a progress cell without a valid ProgressRole value, is painted
  // the usual way.
  if (index.column() != FileListModel::ColProgress || !progress.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // Painting with an invalid index draws only the background and selection from option, with no
  // text taken from the model.
  QStyledItemDelegate::paint(painter, option, QModelIndex());  // selection background only
  QStyleOptionProgressBar bar;
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.minimum = 0;
  bar.maximum = 100;
  // Out-of-range values are clamped, so 130 shows as a full bar and -5 as an empty one; the bar's
  // text is the cell's display text, not a percent computed here.
  bar.progress = static_cast<int>(std::clamp<qint64>(progress.toLongLong(), 0, 100));
  bar.text = index.data(Qt::DisplayRole).toString();
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  bar.state = option.state | QStyle::State_Horizontal;
  bar.palette = option.palette;
  bar.fontMetrics = option.fontMetrics;
  const QWidget* widget = option.widget;
  // The view's own style is used when there is a widget, so a style sheet applies; otherwise the
  // application style is used.
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}

}  // namespace qv::app
