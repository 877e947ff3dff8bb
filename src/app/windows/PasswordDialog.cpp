/*
 * Builds the startup password dialog and judges its answer. OkClick compares the typed text, as
 * UTF-8 bytes, with the password read from the lock folder; a match accepts, anything else shows
 * an error box and rejects. CheckStartupPassword shows the dialog only when a lock exists and
 * turns its modal result into whether the program may go on.
 */
#include "app/windows/PasswordDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/StartupPassword.h"
#include "app/windows/SkinManager.h"

namespace qv::app {

TForm5::TForm5(TSkinManager& skins, std::string lockFolder, QWidget* parent)
    : QDialog(parent), skins_(skins), lockFolder_(std::move(lockFolder)) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("密码窗口"));
  setModal(true);
  setFixedSize(360, 207);
  // No close button; Alt+F4 and the window menu still reject, which ends the program.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("请输入您设置的密码："), this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("kelEdit1"));
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setAccessibleName(QStringLiteral("请输入您设置的密码："));
  // The buddy ties the label's text to the edit, so focus and accessibility go to the box the
  // label names.
  label->setBuddy(edit_);
  layout->addStretch();
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton(QStringLiteral("确定"), this);
  ok_->setAccessibleName(QStringLiteral("确定"));
  ok_->setObjectName(QStringLiteral("btnOk"));
  // As the default button, Enter in the password box presses "确定".
  ok_->setDefault(true);
  exit_ = new QPushButton(QStringLiteral("退出"), this);
  exit_->setAccessibleName(QStringLiteral("退出"));
  exit_->setObjectName(QStringLiteral("btnExit"));
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(exit_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &TForm5::OkClick);
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm5::showEvent(QShowEvent* event) {
  // The stored skin is applied on every show, before the dialog is painted.
  skins_.ApplyStored();
  // The box is cleared on every show, so no earlier text is ever offered.
  edit_->clear();
  edit_->setFocus();
  QDialog::showEvent(event);
}

void TForm5::OkClick() {
  // The text is compared as UTF-8 bytes, so non-ASCII passwords match only when they were stored
  // in the same encoding.
  const QByteArray typed = edit_->text().toUtf8();
  if (PasswordMatches(typed.toStdString(), ReadStoredPassword(lockFolder_))) {
    accept();
    return;
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"),
                  QStringLiteral("输入的密码错误,请和本机管理人员联系！"), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("ErrorBox"));
  // The button text is set by hand because Qt's own "OK" label follows the system language.
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
  reject();  // no retry: the program ends
}

bool CheckStartupPassword(TForm5& dialog) {
  // With no lock the dialog is never shown and the program goes on.
  if (!PasswordLockExists(dialog.LockFolder())) return true;
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace qv::app
