// The about dialog "关于" (TForm4): the product, its makers and their addresses.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace qv::app {

class TSkinManager;

class TForm4 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm4(TSkinManager& skins, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TSkinManager& skins_;
};

// The about dialog's picture, drawn here rather than shipped as a file.
QPixmap ProductPicture(int size);

}  // namespace qv::app
