// The skins: legible style sheets, the "皮肤" menu, system.ini, and open windows restyled.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <memory>
#include <set>

#include "WindowTestSupport.h"
#include "app/model/IniFile.h"
#include "app/model/SkinTable.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/SkinManager.h"
#include "app/windows/SkinMenu.h"
#include "skin/ColourContrast.h"
#include "skin/SkinSheets.h"

namespace {

using qv::app::IniFile;
using qv::app::TSkinManager;

// The length is passed explicitly, so the string_view does not have to end in a null character.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The sheet a skin stands for, read the way the program reads it.
QString SheetOf(const qv::app::Skin& skin) {
  // A built-in style wins over a theme file, and a theme file's name is resolved relative to the
  // executable's directory.
  if (!skin.BuiltInStyle.empty()) return qv::skin::BuiltInSheet(Text(skin.BuiltInStyle));
  return qv::skin::ReadThemeFile(
             QDir(QCoreApplication::applicationDirPath()).filePath(Text(skin.ThemeFile)))
      .Sheet;
}

TEST(SkinSheets, EveryTextIsLegibleInEverySkin) {
  for (const qv::app::Skin& skin : qv::app::Skins()) {
    SCOPED_TRACE(std::string(skin.Key));
    const QString sheet = SheetOf(skin);
    ASSERT_FALSE(sheet.isEmpty());
    const auto pairs = qv::skin::TextColourPairs(sheet);
    EXPECT_GT(pairs.size(), 10);
    for (const auto& pair : pairs) {
      for (const QColor& background : pair.Backgrounds) {
        EXPECT_GE(qv::skin::ContrastRatio(pair.Text, background), 4.5)
            << pair.Selector.toStdString() << ": " << pair.Text.name().toStdString() << " on "
            << background.name().toStdString();
      }
    }
  }
}

// Eighteen distinct sheets in the set means no two skins share an identical sheet, and that
// includes skin17, which has no menu entry.
TEST(SkinSheets, EighteenDifferentLooks) {
  std::set<QString> sheets;
  for (const qv::app::Skin& skin : qv::app::Skins()) sheets.insert(SheetOf(skin));
  EXPECT_EQ(sheets.size(), 18u);
}

// Black on white is the largest possible ratio, 21:1.
TEST(SkinSheets, TheContrastCheckCatchesFaintText) {
  EXPECT_NEAR(qv::skin::ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  const auto pairs = qv::skin::TextColourPairs(
      QStringLiteral("QWidget { color: #000000; background-color: #ffffff; }\n"
                     "/* a comment { color: red } */ QPushButton { color: #777777; background: "
                     "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #999999); }\n"
                     "QLabel:disabled { color: #eeeeee; }"));
  // Two pairs are expected: the rule inside the comment block must not count, and the test expects
  // no pair from the disabled QLabel rule, which sets a colour but no background.
  ASSERT_EQ(pairs.size(), 2);
  EXPECT_EQ(pairs[1].Selector, QStringLiteral("QPushButton"));
  // The gradient gives one background per stop. Grey #777777 on the #999999 stop falls below 4.5,
  // which is the faint case the check must catch.
  ASSERT_EQ(pairs[1].Backgrounds.size(), 2);
  EXPECT_LT(qv::skin::ContrastRatio(pairs[1].Text, pairs[1].Backgrounds[1]), 4.5);
}

// The application style sheet is cleared before and after each test, so a skin chosen in one test
// cannot colour the next.
class SkinTest : public qv::test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    qApp->setStyleSheet(QString());
  }
  void TearDown() override {
    qApp->setStyleSheet(QString());
    WindowTest::TearDown();
  }
};

TEST_F(SkinTest, TheMenuOffersSeventeenSkinsAndAChoiceRestylesOpenWindows) {
  TSkinManager& skins = *skins_;
  QWidget window;
  QMenu* menu = qv::app::CreateSkinMenu(skins, &window);
  EXPECT_EQ(menu->title(), QStringLiteral("皮肤"));
  const QList<QAction*> actions = menu->actions();
  // The menu has 17 entries in a fixed order, while the skin table yields 18 sheets; skin17 is the
  // one left out.
  ASSERT_EQ(actions.size(), 17);
  const char* order[] = {"微软MSN皮肤",     "冬天的色彩皮肤",   "WMP10皮肤",      "WinXP标准皮肤",
                         "Protein样式皮肤", "RealOne风格皮肤",  "深蓝色皮肤",     "蓝色玻璃皮肤",
                         "Vista风格皮肤",   "Mac苹果皮肤",      "深绿色皮肤",     "桔红色皮肤",
                         "绿色玻璃皮肤",    "时尚蓝色blue皮肤", "时尚的Cyan皮肤", "运动黑色皮肤",
                         "XP绿色皮肤"};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(actions[i]->text(), QString::fromUtf8(order[i]));

  // An open dialog changes at once.
  qv::app::ConversionSettings settings;
  qv::app::TForm8 options(settings, skins, "");
  qv::app::TForm7 picker(settings, options, skins);
  picker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
  const QImage plain = picker.grab().toImage();
  for (QAction* action : actions) {
    // Entries are found by object name, because their visible text is the Chinese label.
    if (action->objectName() == QLatin1String("skin15")) action->trigger();
  }
  // One trigger has to store the key in system.ini, update the manager's current key and apply
  // that skin's sheet to the whole application.
  EXPECT_EQ(IniFile(iniPath_).ReadString("skin", "SetSkin", "Error"), "skin15");
  EXPECT_EQ(skins.CurrentKey(), "skin15");
  EXPECT_EQ(qApp->styleSheet(), SheetOf(*qv::app::FindSkin("skin15")));
  const QImage black = picker.grab().toImage();
  EXPECT_NE(plain, black);
  // The sports skin is dark: the picker's corner is now dark.
  EXPECT_LT(qGray(black.pixel(2, black.height() - 3)), 80);
  EXPECT_GT(qGray(plain.pixel(2, plain.height() - 3)), 160);
  // The entries behave as an exclusive group: only the chosen skin's action is checked.
  for (QAction* action : actions) EXPECT_EQ(action->isChecked(), action->objectName() == "skin15");

  for (QAction* action : actions) {
    if (action->objectName() == QLatin1String("skin4")) action->trigger();
  }
  EXPECT_EQ(IniFile(iniPath_).ReadString("skin", "SetSkin", "Error"), "skin4");
  EXPECT_EQ(qApp->styleSheet(), SheetOf(*qv::app::FindSkin("skin4")));
  picker.hide();
}

TEST_F(SkinTest, TheStoredSkinIsAppliedAtStartAndOnEveryShow) {
  IniFile ini(iniPath_);
  ASSERT_TRUE(ini.WriteString("skin", "SetSkin", "skin17"));
  TSkinManager& skins = *skins_;
  // ApplyStored reads the key from the ini file, so a key with no menu entry still applies.
  skins.ApplyStored();
  // skin17 has no menu entry but is applied.
  EXPECT_EQ(skins.CurrentKey(), "skin17");
  EXPECT_EQ(qApp->styleSheet(), SheetOf(*qv::app::FindSkin("skin17")));

  // Stored behind the program's back: the next dialog shown applies it.
  ASSERT_TRUE(ini.WriteString("skin", "SetSkin", "skin7"));
  qv::app::ConversionSettings settings;
  settings.OutputTypeIndex = 500;
  qv::app::TForm8 options(settings, skins, "");
  // Showing the dialog reads the stored key again, which picks up a value written while the
  // program was running.
  options.show();
  EXPECT_EQ(skins.CurrentKey(), "skin7");
  EXPECT_EQ(qApp->styleSheet(), SheetOf(*qv::app::FindSkin("skin7")));
  options.hide();

  // "Error" and unknown keys leave the look as it is.
  for (const char* value : {"Error", "skin99", ""}) {
    ASSERT_TRUE(ini.WriteString("skin", "SetSkin", value));
    skins.ApplyStored();
    EXPECT_EQ(skins.CurrentKey(), "skin7") << value;
  }
  // Choose reports an unknown key by returning false.
  EXPECT_FALSE(skins.Choose("skin0"));
}

TEST_F(SkinTest, AMissingThemeFileGivesThePlainLookAndIsLogged) {
  // A program folder without "skins/": every theme file is missing.
  const std::string empty = folder_ + "/program";
  QDir().mkpath(QString::fromStdString(empty));
  TSkinManager skins(iniPath_, QString::fromStdString(empty));
  ASSERT_TRUE(skins.Choose("skin9"));  // built-in styles still work: first a look ...
  // A built-in style gives a non-empty sheet, so the empty sheet checked later shows that the
  // missing file cleared it.
  ASSERT_TRUE(skins.Choose("skin7"));
  EXPECT_FALSE(qApp->styleSheet().isEmpty());

  QStringList messages = qv::test::CaptureMessages([&] { EXPECT_TRUE(skins.Choose("skin2")); });

  // A missing theme file still counts as a choice: the key is made current and stored, the sheet
  // becomes empty, and exactly one message naming the file is logged.
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_EQ(skins.CurrentKey(), "skin2");
  EXPECT_EQ(IniFile(iniPath_).ReadString("skin", "SetSkin", "Error"), "skin2");
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("msn.kel"))) << messages[0].toStdString();

  // An unreadable file (a folder in its place) is no better and no worse.
  QDir().mkpath(QString::fromStdString(empty + "/skins/winter.kel"));
  messages = qv::test::CaptureMessages([&] { EXPECT_TRUE(skins.Choose("skin18")); });
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("winter.kel"))) << messages[0].toStdString();
}

}  // namespace
