// The format picker "选择转换格式" (TForm7): the 82 output types on four pages of icon lists.
// It records the picked type in the main window's conversion settings and leads on to the
// options dialog; the main window reads PickResult when the modal run ends.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

#include "app/model/ConversionSettings.h"
#include "app/model/TypeAvailability.h"

class QListWidget;
class QPushButton;
class QTabWidget;

namespace qv::app {

class TForm8;
class TSkinManager;

inline constexpr const char* kPickResultInUse = "1";      // in use, or the options were confirmed
inline constexpr const char* kPickResultCancelled = "2";  // the user cancelled the add
inline constexpr const char* kSelectTypeMessage = "请选择一个要转换的类型,然后点击“下一步”按钮！";

class TForm7 : public QDialog {
  Q_OBJECT

 public:
  // Created once at program start; the creation selects the first item of the first page, so
  // settings.OutputTypeIndex is 500 afterwards.
  TForm7(ConversionSettings& settings, TForm8& options, TSkinManager& skins,
         QWidget* parent = nullptr);

  // The modal run (ShowModal): "下一步" hides the picker and runs the options dialog; its
  // "确定" ends this run with PickResult "1" (Accepted), its "取消" shows the picker again.
  // "取消", Escape or the title bar's close button end it with PickResult "2" (Rejected).
  int exec() override;
  int ShowModal() { return exec(); }
  const QString& PickResult() const { return pickResult_; }

  // Types the installed media libraries cannot write are greyed out with the reason as their
  // tooltip and cannot be picked. Computed on each show once the libraries are loaded; tests
  // and the main window may also hand it over.
  void SetAvailability(const std::vector<TypeAvailability>& availability);

  // The list of a page, in tab order (tab 0: kelListView4 ... tab 3: kelListView3).
  QListWidget* List(int tab) const { return lists_[static_cast<std::size_t>(tab)]; }

 public slots:
  void reject() override;  // "取消", Escape and the title bar's close button

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPages();
  void FillList(int tab);
  void SelectFirstItem(int tab);
  void ListSelectItem(int tab);
  void PageChanged(int tab);
  void ListClick(int tab);
  void ListDoubleClick(int tab);
  void NextClick();    // kelButton1 "下一步"
  void CancelClick();  // kelButton2 "取消"
  int TabOfList(const QObject* viewport) const;
  bool HasSelection(int tab) const;
  void RefreshAvailability();

  ConversionSettings& settings_;
  TForm8& options_;
  TSkinManager& skins_;
  QString pickResult_ = QString::fromLatin1(kPickResultInUse);
  bool availabilityKnown_ = false;

  QTabWidget* pages_ = nullptr;
  std::array<QListWidget*, 4> lists_{};
  QPushButton* next_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace qv::app
