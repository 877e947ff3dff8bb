/*
 * Shows the program's modal information box with the "提示" caption and its OK button relabelled
 * "确定".
 */
#include "app/windows/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace qv::app {

void ShowHint(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(kHintCaption), text, QMessageBox::Ok,
                  parent);
  box.setObjectName(QStringLiteral("HintBox"));
  QAbstractButton* ok = box.button(QMessageBox::Ok);
  ok->setText(QStringLiteral("确定"));
  ok->setAccessibleName(QStringLiteral("确定"));
  box.exec();
}

}  // namespace qv::app
