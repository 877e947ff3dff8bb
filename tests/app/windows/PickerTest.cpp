// The format picker driven as a user drives it: through its controls' object names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "WindowTestSupport.h"
#include "app/model/OutputCatalogue.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/SkinManager.h"
#include "component/Encorix.h"

namespace {

using qv::app::ConversionSettings;
using qv::app::TForm7;
using qv::app::TForm8;
using qv::test::AnswerHint;
using qv::test::WhenModal;

// The options dialog is built first because the picker takes a reference to it, and both write
// into settings_, so the tests read settings_ to see what the dialogs chose.
class PickerTest : public qv::test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    settings_.OutputFolder = folder_;
    settings_.SourceFile = std::string(QV_TEST_MEDIA_DIR) + "/clip.mp4";
    options_ = std::make_unique<TForm8>(settings_, *skins_, "");
    picker_ = std::make_unique<TForm7>(settings_, *options_, *skins_);
  }

  // A missing name is reported through EXPECT_NE, but null is still returned, so a caller that
  // dereferences it crashes after the report.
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
    // The Form8 handler is set up inside the Form7 handler, before "下一步" is clicked, because the
    // options dialog opens from that click; the caller then runs picker_->exec() to start the
    // chain.
    WhenModal(QStringLiteral("Form7"), [this, optionsButton](QWidget*) {
      WhenModal(QStringLiteral("Form8"),
                [this, optionsButton](QWidget*) { OptionsButton(optionsButton)->click(); });
      PickerButton("kelButton1")->click();
    });
  }

  ConversionSettings settings_;
  std::unique_ptr<TForm8> options_;
  // Members are destroyed in reverse order, so picker_ goes before options_, which it refers to.
  std::unique_ptr<TForm7> picker_;
};

TEST_F(PickerTest, CreationSelectsTheFirstItemOfThreePagesAndLeavesIndex500) {
  EXPECT_EQ(settings_.OutputTypeIndex, 500);
  EXPECT_EQ(picker_->windowTitle(), QStringLiteral("选择转换格式"));
  EXPECT_EQ(ListOf("kelListView1")->currentRow(), 0);              // tab 2
  EXPECT_EQ(ListOf("kelListView2")->currentRow(), 0);              // tab 1
  EXPECT_EQ(ListOf("kelListView4")->currentRow(), 0);              // tab 0
  EXPECT_TRUE(ListOf("kelListView3")->selectedItems().isEmpty());  // tab 3
  EXPECT_EQ(Pages()->currentIndex(), 0);
}

// Going on at once uses tab 0, row 0: index 500, extension ".asf". PickResult "1" marks an
// accepted pick, and both windows end up hidden.
TEST_F(PickerTest, NextAtOnceAndConfirmGivesIndex500AndResultOne) {
  NextThen("kelButton1");
  EXPECT_EQ(picker_->exec(), QDialog::Accepted);
  EXPECT_EQ(picker_->PickResult(), QStringLiteral("1"));
  EXPECT_EQ(settings_.OutputTypeIndex, 500);
  EXPECT_EQ(settings_.OutputExt, ".asf");
  EXPECT_FALSE(picker_->isVisible());
  EXPECT_FALSE(options_->isVisible());
}

// Shows the picker without a modal run, so that single gestures can be looked at.
class ShownPickerTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    picker_->show();
    // The click positions below come from real geometry, which only exists once the window is
    // exposed; without it the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker_.get()));
  }
  void TearDown() override {
    picker_->hide();
    PickerTest::TearDown();
  }

  // Clicks item `row` of a page as a user does: the page's tab, then the item.
  void ClickItem(int tab, int row, bool twice = false) {
    QTabBar* bar = Pages()->tabBar();
    // The tab is clicked in the middle of its header rectangle, and the next line checks that the
    // click really changed the page.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    ASSERT_EQ(Pages()->currentIndex(), tab);
    QListWidget* list = picker_->List(tab);
    // visualItemRect is in viewport coordinates, and an item scrolled out of view would give a
    // point outside the viewport, so the item is scrolled into view first.
    list->scrollToItem(list->item(row));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    if (twice) {
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    } else {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
  }
  // The bottom right corner of a short list (the audio page's ten items fill two rows).
  static QPoint Empty(QListWidget* list) {
    // The point is 4 pixels in from the viewport's bottom right corner; the check makes sure no
    // item lies under it, so a click there hits nothing.
    const QPoint corner(list->viewport()->width() - 4, list->viewport()->height() - 4);
    EXPECT_EQ(list->itemAt(corner), nullptr);
    return corner;
  }
};

TEST_F(ShownPickerTest, PagesAndListsInTabOrder) {
  const char* captions[] = {"ASF WMV及常用视频格式", "智能设备常用视频格式", "更多电脑常用视频格式",
                            "更多音频格式"};
  const char* lists[] = {"kelListView4", "kelListView2", "kelListView1", "kelListView3"};
  // The four counts add up to 82, the number of availability entries checked later.
  const int counts[] = {28, 20, 24, 10};
  for (int tab = 0; tab < 4; ++tab) {
    EXPECT_EQ(Pages()->tabText(tab), QString::fromUtf8(captions[tab]));
    EXPECT_EQ(picker_->List(tab)->objectName(), QString::fromLatin1(lists[tab]));
    EXPECT_EQ(picker_->List(tab)->count(), counts[tab]);
    EXPECT_EQ(picker_->List(tab)->iconSize(), QSize(60, 60));
  }
  // Each item shows its type's caption, in catalogue order.
  for (const auto& type : qv::app::OutputTypes()) {
    // Position counts from 1, so the row is Position - 1.
    EXPECT_EQ(picker_->List(type.Tab)->item(type.Position - 1)->text(),
              QString::fromUtf8(type.Caption.data(), static_cast<qsizetype>(type.Caption.size())));
  }
}

TEST_F(ShownPickerTest, ClicksAndPageChangesSetTheIndex) {
  struct Case {
    int Tab, Row, Index;
  };
  // Each case pairs a click with its index: tab 0 gives 500 + row (row 27 gives 527), tab 1 gives
  // 100 + row, tab 3 gives 200 + row, and tab 2 gives row + 1 (row 22 gives 23). The last case
  // leaves row 0 of tab 2 selected, which the page changes below rely on.
  for (const Case c : {Case{2, 22, 23}, Case{2, 23, 24}, Case{0, 27, 527}, Case{1, 19, 119},
                       Case{3, 9, 209}, Case{2, 0, 1}}) {
    ClickItem(c.Tab, c.Row);
    EXPECT_EQ(settings_.OutputTypeIndex, c.Index);
  }
  // Changing the page selects its first item, also when that item was selected before.
  QTabBar* bar = Pages()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
  // Page 3's first item is 200 + 0.
  EXPECT_EQ(settings_.OutputTypeIndex, 200);
  EXPECT_EQ(picker_->List(3)->currentRow(), 0);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
  // Back on page 2 its first item is selected again: 0 + 1.
  EXPECT_EQ(settings_.OutputTypeIndex, 1);
}

TEST_F(ShownPickerTest, AClickBesideTheItemsAsksForAType) {
  Pages()->setCurrentIndex(3);
  QListWidget* list = picker_->List(3);
  QString message;
  // The hint answer is set up before the click so that it can catch the message text.
  qv::test::AnswerHint(&message);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Empty(list));
  EXPECT_EQ(message, QString::fromUtf8(qv::app::kSelectTypeMessage));
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_EQ(settings_.OutputTypeIndex, 199);  // the page's base minus one names no type

  // "下一步" without a type: the same message, and the options dialog does not open.
  message.clear();
  qv::test::AnswerHint(&message);
  // kelButton1 in the picker is "下一步".
  PickerButton("kelButton1")->click();
  EXPECT_EQ(message, QString::fromUtf8(qv::app::kSelectTypeMessage));
  EXPECT_FALSE(options_->isVisible());

  // A double click beside the items: the message again.
  message.clear();
  qv::test::AnswerHint(&message);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Empty(list));
  EXPECT_EQ(message, QString::fromUtf8(qv::app::kSelectTypeMessage));
}

TEST_F(ShownPickerTest, TypesTheLibrariesCannotMakeAreGreyed) {
  // Entries give the index, whether it can be made, and the reason. 200 is tab 3, row 0, and 23 is
  // tab 2, row 22, following the rule shown above.
  picker_->SetAvailability({{200, false, "no MP3 encoder"}, {23, false, "no ASF muxer"}});
  QListWidgetItem* mp3 = picker_->List(3)->item(0);
  EXPECT_FALSE(mp3->flags() & Qt::ItemIsEnabled);
  EXPECT_TRUE(mp3->toolTip().contains(QStringLiteral("no MP3 encoder")));
  // The audio page then starts on its first type that can be made.
  QTabBar* bar = Pages()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
  // With 200 greyed, the page starts on its next item, 201.
  EXPECT_EQ(settings_.OutputTypeIndex, 201);
  // A click on a greyed type picks nothing; its tooltip says why.
  ClickItem(2, 22);
  // The check only requires that 23 was not picked; it does not test which index remains.
  EXPECT_NE(settings_.OutputTypeIndex, 23);
  EXPECT_FALSE(picker_->List(2)->item(22)->isSelected());
}

TEST_F(PickerTest, TheInstalledLibrariesDecideWhatCanBePicked) {
  qv::TEncorix encorix;
  // The libraries are loaded from LibAV beside the test program; without them the availability
  // below would mean nothing, so the test stops here.
  ASSERT_TRUE(
      encorix.LoadLibraries((QCoreApplication::applicationDirPath() + "/LibAV").toStdString()));
  picker_->show();  // the first show with the libraries loaded looks at every type
  const auto availability = qv::app::OutputTypeAvailability();
  // One entry for each item on the four pages: 28 + 20 + 24 + 10.
  ASSERT_EQ(availability.size(), 82u);
  for (const auto& entry : availability) {
    const auto* type = qv::app::FindOutputType(entry.Index);
    // Each entry is traced back to its item through the catalogue's tab and 1-based position.
    const QListWidgetItem* item = picker_->List(type->Tab)->item(type->Position - 1);
    EXPECT_EQ(static_cast<bool>(item->flags() & Qt::ItemIsEnabled), entry.Available) << entry.Index;
    if (!entry.Available) {
      EXPECT_TRUE(item->toolTip().contains(QString::fromStdString(entry.Reason)));
    }
  }
  picker_->hide();
}

TEST_F(PickerTest, AudioPageThenNextGivesIndex200) {
  Pages()->setCurrentIndex(3);
  NextThen("kelButton1");
  EXPECT_EQ(picker_->exec(), QDialog::Accepted);
  EXPECT_EQ(settings_.OutputTypeIndex, 200);
  EXPECT_EQ(settings_.OutputExt, ".mp3");
  // The audio page's first type, 200, also sets AudioOnly.
  EXPECT_TRUE(settings_.AudioOnly);
}

TEST_F(PickerTest, TypesGiveTheirFileNamesAndTags) {
  struct Case {
    int Tab, Row;
    const char* File;
    const char* Tag;
  };
  // The file keeps the source's base name in the output folder with the container's extension,
  // while the tag can add a device part: tab 2, row 3 writes clip.mp4 with tag ".psp.mp4". Types
  // on different pages can share a tag.
  const Case cases[] = {
      {2, 22, "clip.asf", ".asf"},     {2, 23, "clip.avi", ".avi"},
      {2, 12, "clip.swf", ".swf"},     {2, 3, "clip.mp4", ".psp.mp4"},
      {2, 4, "clip.mp4", ".psp.mp4"},  {0, 20, "clip.mp4", ".psp.mp4"},
      {0, 23, "clip.mp4", ".psp.mp4"}, {2, 5, "clip.mp4", ".ipod.mp4"},
      {2, 8, "clip.mp4", ".ipod.mp4"}, {0, 9, "clip.mp4", ".ipod.mp4"},
      {3, 3, "clip.m4a", ".m4a"},      {1, 6, "clip.mov", ".mov"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File + std::string(" ") + c.Tag);
    WhenModal(QStringLiteral("Form7"), [this, c](QWidget*) {
      // Page and row are set inside the modal run, so the double click below hits the item that is
      // actually shown.
      Pages()->setCurrentIndex(c.Tab);
      picker_->List(c.Tab)->setCurrentRow(c.Row);
      WhenModal(QStringLiteral("Form8"),
                [this](QWidget*) { OptionsButton("kelButton1")->click(); });
      // A double click on the selected type acts like "下一步".
      QListWidget* list = picker_->List(c.Tab);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                         list->visualItemRect(list->item(c.Row)).center());
    });
    // ASSERT stops the loop when one case is not accepted, because the later cases rely on each
    // exec finishing.
    ASSERT_EQ(picker_->exec(), QDialog::Accepted);
    EXPECT_EQ(settings_.OutputFile, folder_ + "/" + c.File);
    EXPECT_EQ(settings_.OutputExt, c.Tag);
  }
}

// The chain is: picker, then "下一步"; the options dialog opens with the picker hidden; its cancel
// shows the picker again with row 13 still current; the picker's cancel ends exec with Rejected.
// Tab 2, row 13 gives index 14.
TEST_F(PickerTest, CancellingTheOptionsReturnsToThePickerThenCancelAbandons) {
  Pages()->setCurrentIndex(2);
  picker_->List(2)->setCurrentRow(13);
  bool pickerShownAgain = false;
  int rowShown = -1;
  WhenModal(QStringLiteral("Form7"), [&](QWidget*) {
    WhenModal(QStringLiteral("Form8"), [&](QWidget*) {
      // The picker must be hidden while the options dialog is up.
      EXPECT_FALSE(picker_->isVisible());
      WhenModal(QStringLiteral("Form7"), [&](QWidget*) {
        pickerShownAgain = true;
        rowShown = picker_->List(2)->currentRow();
        PickerButton("kelButton2")->click();
      });
      OptionsButton("kelButton2")->click();
    });
    PickerButton("kelButton1")->click();
  });
  EXPECT_EQ(picker_->exec(), QDialog::Rejected);
  EXPECT_TRUE(pickerShownAgain);
  EXPECT_EQ(rowShown, 13);
  EXPECT_EQ(settings_.OutputTypeIndex, 14);
  // PickResult "2" marks a cancelled pick, while the chosen index 14 is kept.
  EXPECT_EQ(picker_->PickResult(), QStringLiteral("2"));
  // The next show starts "in use" again, on the same page and type.
  NextThen("kelButton1");
  EXPECT_EQ(picker_->exec(), QDialog::Accepted);
  EXPECT_EQ(picker_->PickResult(), QStringLiteral("1"));
  EXPECT_EQ(settings_.OutputTypeIndex, 14);
}

TEST_F(PickerTest, ClosingByTheTitleBarOrEscapeCancels) {
  WhenModal(QStringLiteral("Form7"), [this](QWidget*) { picker_->close(); });
  EXPECT_EQ(picker_->exec(), QDialog::Rejected);
  // Closing through the title bar or with Escape gives the same result as cancel: Rejected and
  // "2".
  EXPECT_EQ(picker_->PickResult(), QStringLiteral("2"));
  WhenModal(QStringLiteral("Form7"),
            [this](QWidget*) { QTest::keyClick(picker_.get(), Qt::Key_Escape); });
  EXPECT_EQ(picker_->exec(), QDialog::Rejected);
  EXPECT_EQ(picker_->PickResult(), QStringLiteral("2"));
}

TEST_F(PickerTest, EnterOnTheListGoesOn) {
  WhenModal(QStringLiteral("Form7"), [this](QWidget*) {
    WhenModal(QStringLiteral("Form8"), [this](QWidget*) { OptionsButton("kelButton1")->click(); });
    // The list gets keyboard focus so that the key clicks reach it.
    picker_->List(0)->setFocus();
    // Right moves the current item from row 0 to row 1 of tab 0, so the index becomes 500 + 1 =
    // 501; Return then goes on as "下一步" does.
    QTest::keyClick(picker_->List(0), Qt::Key_Right);
    QTest::keyClick(picker_->List(0), Qt::Key_Return);
  });
  EXPECT_EQ(picker_->exec(), QDialog::Accepted);
  EXPECT_EQ(settings_.OutputTypeIndex, 501);
}

}  // namespace
