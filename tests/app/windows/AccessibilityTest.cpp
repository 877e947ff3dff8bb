// Every control of every window has an accessible name and can be reached with the keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <memory>
#include <set>

#include "WindowTestSupport.h"
#include "app/windows/AboutDialog.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/MainWindow.h"
#include "app/windows/MediaInfoDialog.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/PasswordDialog.h"
#include "app/windows/SkinManager.h"
#include "app/windows/UpdateDialog.h"

namespace {

bool IsControl(QWidget* widget) {
  return qobject_cast<QAbstractButton*>(widget) != nullptr ||
         qobject_cast<QComboBox*>(widget) != nullptr ||
         qobject_cast<QLineEdit*>(widget) != nullptr ||
         qobject_cast<QAbstractItemView*>(widget) != nullptr ||
         qobject_cast<QTabBar*>(widget) != nullptr;
}

// The controls a user meets: visible ones, leaving out the parts of compound widgets (a
// combo box's list, a scroll bar's buttons).
std::vector<QWidget*> Controls(QWidget* window) {
  std::vector<QWidget*> controls;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!IsControl(widget) || !widget->isVisible()) continue;
    if (qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr) continue;
    // A table's header is part of the table, which is the control Tab reaches.
    if (qobject_cast<QHeaderView*>(widget) != nullptr) continue;
    if (widget->window() != window) continue;
    controls.push_back(widget);
  }
  return controls;
}

QString Describe(QWidget* widget) {
  return QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                       QString::fromLatin1(widget->metaObject()->className()));
}

// Walks the Tab chain from the first control and checks that every control with a focus
// policy for Tab is met, and that each has a name a screen reader can speak.
void ExpectNamedAndReachable(QWidget* window) {
  const auto controls = Controls(window);
  ASSERT_FALSE(controls.empty());
  std::set<QWidget*> reached;
  QWidget* start = window->nextInFocusChain();
  QWidget* at = start;
  for (int i = 0; i < 1000; ++i) {
    if (at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus))
      reached.insert(at);
    at = at->nextInFocusChain();
    if (at == start) break;
  }
  for (QWidget* control : controls) {
    SCOPED_TRACE(Describe(control).toStdString());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty());
    if (control->isEnabled()) {
      EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus);
      EXPECT_TRUE(reached.count(control) == 1);
    }
  }
}

using AccessibilityTest = qv::test::WindowTest;

TEST_F(AccessibilityTest, PickerAndOptionsDialog) {
  qv::app::ConversionSettings settings;
  settings.OutputFolder = folder_;
  settings.SourceFile = std::string(QV_TEST_MEDIA_DIR) + "/clip.mp4";
  qv::app::TForm8 options(settings, *skins_, "");
  qv::app::TForm7 picker(settings, options, *skins_);
  picker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
  ExpectNamedAndReachable(&picker);
  picker.hide();
  for (const int index : {500, 209}) {  // video and audio-only (some controls disabled)
    settings.OutputTypeIndex = index;
    options.SetCutOption(true, true);
    options.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
    ExpectNamedAndReachable(&options);
    options.hide();
  }
}

TEST_F(AccessibilityTest, MainWindow) {
  qv::app::TForm1 window(*skins_, folder_, folder_, folder_ + "/system.ini");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ExpectNamedAndReachable(&window);
}

TEST_F(AccessibilityTest, MediaInfoDialog) {
  qv::app::TForm9 dialog(*skins_);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ExpectNamedAndReachable(&dialog);
}

TEST_F(AccessibilityTest, PasswordAboutAndUpdateDialogs) {
  qv::app::TForm5 password(*skins_, folder_ + "/lock");
  qv::app::TForm4 about(*skins_);
  qv::app::TForm6 update(*skins_, iniPath_);
  for (QWidget* dialog : std::initializer_list<QWidget*>{&password, &about, &update}) {
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ExpectNamedAndReachable(dialog);
    dialog->hide();
  }
  // The about dialog's links are reached with Tab too.
  for (const char* name : {"WebLink", "MailLink"})
    EXPECT_TRUE(about.findChild<QWidget*>(QString::fromLatin1(name))->focusPolicy() & Qt::TabFocus);
}

}  // namespace
