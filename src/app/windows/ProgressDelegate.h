// Draws the file list's progress cell as a bar (0 to 100) with its percent and, once known,
// the time left; other cells are drawn as usual.
#pragma once

#include <QStyledItemDelegate>

namespace qv::app {

class ProgressDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace qv::app
