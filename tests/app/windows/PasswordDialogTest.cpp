// The startup password dialog: what opens the program and what ends it.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "WindowTestSupport.h"
#include "app/model/StartupPassword.h"
#include "app/windows/PasswordDialog.h"

namespace qv::app {
namespace {

class PasswordDialogTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The lock folder sits under the fixture's scratch folder, so no lock file exists until a test
    // calls Lock; TForm5 is given this folder.
    lock_ = folder_ + "/xdg/quorvex/Check_PsP";
  }
  void Lock(const std::string& value) {
    std::filesystem::create_directories(lock_);
    // Binary mode writes the bytes exactly as given, so Xor output and hashes reach the file
    // unchanged; each call replaces what the previous call wrote.
    std::ofstream(lock_ + "/ps", std::ios::binary) << value;
  }
  // Types `password` and presses "确定"; the error box's text goes to *error.
  bool Answer(const QString& password, QString* error = nullptr) {
    TForm5 dialog(*skins_, lock_);
    // The handler is set up before CheckStartupPassword shows the dialog, so that it can type into
    // the shown Form5 and press OK.
    test::WhenModal(QStringLiteral("Form5"), [&](QWidget* w) {
      auto* edit = w->findChild<QLineEdit*>(QStringLiteral("kelEdit1"));
      EXPECT_TRUE(edit->text().isEmpty());
      EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
      // QTest types ASCII keys only; other text arrives as an input method would commit it.
      bool ascii = true;
      for (QChar c : password) ascii &= c.unicode() < 128;
      if (ascii) {
        QTest::keyClicks(edit, password);
      } else {
        edit->insert(password);
      }
      // This handler must be set up before the OK click, because that click is what can open the
      // error box; accepting the box lets CheckStartupPassword return.
      test::WhenModal(QStringLiteral("ErrorBox"), [&](QWidget* box) {
        if (error)
          *error = static_cast<QMessageBox*>(box)->windowTitle() + QStringLiteral("|") +
                   static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
      });
      QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    // When the password is accepted, no error box appears and its handler is still waiting, so
    // CancelWaits clears it before the next Answer.
    const bool opened = CheckStartupPassword(dialog);
    if (opened) test::CancelWaits();  // the error box never came
    return opened;
  }
  std::string lock_;
};

// Flips every byte with one constant, so applying it twice gives back the text: Xor(Xor("abc")) is
// "abc". The tests use it to write the legacy lock format.
std::string Xor(std::string text) {
  for (char& c : text) c = static_cast<char>(c ^ 0x4C);
  return text;
}

TEST_F(PasswordDialogTest, NoLockNoDialog) {
  TForm5 dialog(*skins_, lock_);
  EXPECT_TRUE(CheckStartupPassword(dialog));
  EXPECT_FALSE(dialog.isVisible());
}

// Each Lock overwrites the file, so one test can check three formats in turn: an empty file, a
// legacy Xor value, and a hashed non-ASCII value typed through insert.
TEST_F(PasswordDialogTest, EmptyLegacyAndHashedValues) {
  Lock("");
  EXPECT_TRUE(Answer(QString()));
  Lock(Xor("abc"));
  EXPECT_TRUE(Answer(QStringLiteral("abc")));
  Lock(HashPassword("密码12"));
  EXPECT_TRUE(Answer(QStringLiteral("密码12")));
}

TEST_F(PasswordDialogTest, WrongPasswordsEndTheProgram) {
  Lock(HashPassword("right"));
  QString error;
  EXPECT_FALSE(Answer(QStringLiteral("wrong"), &error));
  // Answer joins the box's title and text with "|", so both parts are checked at once.
  EXPECT_EQ(error, QStringLiteral("错误|输入的密码错误,请和本机管理人员联系！"));
  error.clear();
  Lock(Xor("abc"));
  EXPECT_FALSE(Answer(QStringLiteral("qmvqmv"), &error));  // no master password
  EXPECT_FALSE(error.isEmpty());
}

// One dialog object is reused for three ways of leaving without OK, and each one makes the check
// return false.
TEST_F(PasswordDialogTest, ExitAndClosingTheWindowEndTheProgram) {
  Lock(Xor("abc"));
  TForm5 dialog(*skins_, lock_);
  test::WhenModal(QStringLiteral("Form5"), [](QWidget* w) {
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
  });
  EXPECT_FALSE(CheckStartupPassword(dialog));
  test::WhenModal(QStringLiteral("Form5"), [](QWidget* w) { w->close(); });  // title bar, Alt+F4
  EXPECT_FALSE(CheckStartupPassword(dialog));
  test::WhenModal(QStringLiteral("Form5"), [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_FALSE(CheckStartupPassword(dialog));
}

}  // namespace
}  // namespace qv::app
