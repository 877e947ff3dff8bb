// The format picker driven as a user drives it: through its controls' object names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "WindowTestSupport.h"
#include "app/model/OutputCatalogue.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/SkinManager.h"

namespace {

using qv::app::ConversionSettings;
using qv::app::TForm7;
using qv::app::TForm8;
using qv::test::AnswerHint;
using qv::test::WhenModal;

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = qv::test::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    skins_ = std::make_unique<qv::app::TSkinManager>(folder_ + "/system.ini",
                                                    QCoreApplication::applicationDirPath());
    settings_.OutputFolder = folder_;
    settings_.SourceFile = std::string(QV_TEST_MEDIA_DIR) + "/clip.mp4";
    options_ = std::make_unique<TForm8>(settings_, *skins_, "");
    picker_ = std::make_unique<TForm7>(settings_, *options_, *skins_);
  }

  template <typename T>
  T* Find(QWidget* window, const char* name) {
    T* widget = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QPushButton* PickerButton(const char* name) { return Find<QPushButton>(picker_.get(), name); }
  QPushButton* OptionsButton(const char* name) { return Find<QPushButton>(options_.get(), name); }
  QTabWidget* Pages() { return Find<QTabWidget>(picker_.get(), "kelPageControl1"); }
  QListWidget* ListOf(const char* name) { return Find<QListWidget>(picker_.get(), name); }

  // Presses "下一步" in the picker, then `inOptions` in the options dialog.
  void NextThen(const char* optionsButton) {
    WhenModal(QStringLiteral("Form7"), [this, optionsButton](QWidget*) {
      WhenModal(QStringLiteral("Form8"),
                [this, optionsButton](QWidget*) { OptionsButton(optionsButton)->click(); });
      PickerButton("kelButton1")->click();
    });
  }

  std::string folder_;
  ConversionSettings settings_;
  std::unique_ptr<qv::app::TSkinManager> skins_;
  std::unique_ptr<TForm8> options_;
  std::unique_ptr<TForm7> picker_;
};

TEST_F(PickerTest, CreationSelectsTheFirstItemOfThreePagesAndLeavesIndex500) {
  EXPECT_EQ(settings_.OutputTypeIndex, 500);
  EXPECT_EQ(picker_->windowTitle(), QStringLiteral("选择转换格式"));
  EXPECT_EQ(ListOf("kelListView1")->currentRow(), 0);  // tab 2
  EXPECT_EQ(ListOf("kelListView2")->currentRow(), 0);  // tab 1
  EXPECT_EQ(ListOf("kelListView4")->currentRow(), 0);  // tab 0
  EXPECT_TRUE(ListOf("kelListView3")->selectedItems().isEmpty());  // tab 3
  EXPECT_EQ(Pages()->currentIndex(), 0);
}

TEST_F(PickerTest, NextAtOnceAndConfirmGivesIndex500AndResultOne) {
  NextThen("kelButton1");
  EXPECT_EQ(picker_->exec(), QDialog::Accepted);
  EXPECT_EQ(picker_->PickResult(), QStringLiteral("1"));
  EXPECT_EQ(settings_.OutputTypeIndex, 500);
  EXPECT_EQ(settings_.OutputExt, ".asf");
  EXPECT_FALSE(picker_->isVisible());
  EXPECT_FALSE(options_->isVisible());
}

}  // namespace
