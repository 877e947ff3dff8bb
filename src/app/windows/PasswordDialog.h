// The startup password dialog "密码窗口" (TForm5), shown before the main window when the
// startup lock exists. Only the right password opens the program; "退出", closing the window
// and a wrong password (after an error box) end it.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace qv::app {

class TSkinManager;

class TForm5 : public QDialog {
  Q_OBJECT

 public:
  TForm5(TSkinManager& skins, std::string lockFolder, QWidget* parent = nullptr);

  const std::string& LockFolder() const { return lockFolder_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OkClick();  // "确定"

  TSkinManager& skins_;
  std::string lockFolder_;
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* exit_ = nullptr;
};

// True when the program may go on: there is no lock, or the dialog was answered with the
// right password.
bool CheckStartupPassword(TForm5& dialog);

}  // namespace qv::app
