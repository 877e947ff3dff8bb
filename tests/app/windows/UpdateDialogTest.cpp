// The online update check against a loopback HTTP server of the test's own, the about dialog's
// links and the help menu.
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <vector>

#include "WindowTestSupport.h"
#include "app/model/IniFile.h"
#include "app/windows/AboutDialog.h"
#include "app/windows/DesktopOpen.h"
#include "app/windows/HelpMenu.h"
#include "app/windows/UpdateDialog.h"
#include "app/windows/UpdateDownload.h"

namespace qv::app {
namespace {

// Answers every request with `body` (with or without a Content-Length) and closes.
class LoopbackServer : public QObject {
 public:
  // The test may change the response body and the Content-Length switch between checks; each
  // request is answered with whatever they hold at that moment.
  QByteArray body;
  bool announceLength = true;

  LoopbackServer() {
    // Listening on loopback with no port given lets the system pick a free one, which Url reads
    // back.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          request_ += socket->readAll();
          // Input is collected until the blank line that ends the request headers; only then is
          // the response sent and the connection closed.
          if (!request_.contains("\r\n\r\n")) return;
          QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
          if (announceLength) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
          socket->write(head + "\r\n" + body);
          socket->disconnectFromHost();
          request_.clear();
        });
        // Each socket frees itself once the peer disconnects.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString Url() const {
    return QStringLiteral("http://127.0.0.1:%1/update.ini").arg(server_.serverPort());
  }

 private:
  QTcpServer server_;
  QByteArray request_;
};

class UpdateDialogTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Each test gets its own dialog, built on the fixture's skin manager and ini path.
    dialog_ = std::make_unique<TForm6>(*skins_, iniPath_);
  }
  // The address is written under [update] url in the test's system.ini.
  void UseServer(const QString& url) {
    ASSERT_TRUE(IniFile(iniPath_).WriteString("update", "url", url.toStdString()));
  }
  // Shows the dialog, presses "检测升级" and waits for the check to end.
  void Check() {
    dialog_->show();
    // The spy is created before the click. A check that ends at once, such as a refused address,
    // is caught by count() without needing to wait.
    QSignalSpy finished(dialog_.get(), &TForm6::CheckFinished);
    QTest::mouseClick(Child<QPushButton>("btnCheck"), Qt::LeftButton);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(20000));
  }
  template <class T>
  T* Child(const char* name) {
    return dialog_->findChild<T*>(QString::fromLatin1(name));
  }
  QString Status() { return Child<QLabel>("StatusLabel")->text(); }
  QString Memo() { return Child<QPlainTextEdit>("Memo1")->toPlainText(); }
  bool DownloadEnabled() { return Child<QPushButton>("btnDownload")->isEnabled(); }

  std::unique_ptr<TForm6> dialog_;
  LoopbackServer server_;
};

TEST_F(UpdateDialogTest, ANewerVersionOffersItsLink) {
  server_.body =
      "[version]\r\nnew=1.70\r\ndate=2026-12-01\r\nlinks1=https://example.org/q-1.70.tar.gz\r\n"
      "size=12 MB\r\n";
  UseServer(server_.Url());
  dialog_->show();
  // Before any check the status shows only its caption and the download button is disabled.
  EXPECT_EQ(Status(), QStringLiteral("状态信息:"));
  EXPECT_FALSE(DownloadEnabled());
  Check();
  EXPECT_EQ(Status(), QStringLiteral("发现新版本程序,您可以升级下载新版本。"));
  EXPECT_EQ(Memo(), QStringLiteral(
                        "发现新版本程序....\n软件名称:Quorvex\n最新版本:1.70\n更新日期:2026-12-01\n"
                        "软件大小:12 MB\n下载链接:https://example.org/q-1.70.tar.gz\n\n"
                        "检测完成,您可以点击<开始下载>"
                        "按钮打开下载最新升级版本。推荐您使用（网际快车）软件下载。"));
  // A successful check leaves the progress bar at 100 and enables the download button.
  EXPECT_EQ(Child<QProgressBar>("ProgressBar1")->value(), 100);
  EXPECT_TRUE(DownloadEnabled());
  // The list stays in the settings folder.
  EXPECT_TRUE(QFile::exists(QString::fromStdString(folder_ + "/update.ini")));

  std::vector<QUrl> opened;
  // The recorder stands in for opening a URL on the desktop and reports success.
  ScopedUrlOpener recorder([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  QTest::mouseClick(Child<QPushButton>("btnDownload"), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString(), QStringLiteral("https://example.org/q-1.70.tar.gz"));
  // Opening the link clears the memo.
  EXPECT_TRUE(Memo().isEmpty());
  // Shown again: the button is disabled again, the link kept.
  dialog_->hide();
  dialog_->show();
  // Hiding and showing the dialog disables the button again but keeps the link found by the last
  // check.
  EXPECT_FALSE(DownloadEnabled());
  EXPECT_EQ(dialog_->Link(), QStringLiteral("https://example.org/q-1.70.tar.gz"));
}

TEST_F(UpdateDialogTest, SameVersionAndMissingKeys) {
  // When "new" matches the version in use, the same sentence goes to the status label and the
  // memo, and downloading stays off.
  server_.body = "[version]\nnew=1.63\n";
  UseServer(server_.Url());
  Check();
  EXPECT_EQ(Status(), QStringLiteral("没有检测到新版本,现在使用的为最新版本!"));
  EXPECT_EQ(Memo(), Status());
  EXPECT_FALSE(DownloadEnabled());

  // No keys: empty values, and an empty "new" differs from the version in use.
  server_.body = "<html>not an ini file</html>";
  Check();
  EXPECT_EQ(Status(), QStringLiteral("发现新版本程序,您可以升级下载新版本。"));
  EXPECT_TRUE(Memo().contains(QStringLiteral("最新版本:\n")));
  EXPECT_TRUE(DownloadEnabled());
  // The body has no keys, so every value is empty; an empty "new" differs from the version in use
  // and is reported as new, with an empty link.
  EXPECT_TRUE(dialog_->Link().isEmpty());
}

TEST_F(UpdateDialogTest, ALinkThatIsNoWebAddressIsNotOpened) {
  std::vector<QUrl> opened;
  ScopedUrlOpener recorder([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  // The four links are a file URL, a script URL, a bare path and a web address wrapped in markup;
  // none of them is opened, and each one puts the refusal message in the memo.
  for (const QByteArray& link :
       {QByteArray("file:///etc/passwd"), QByteArray("javascript:alert(1)"),
        QByteArray("/usr/bin/xterm"), QByteArray("<b>https://x</b>")}) {
    server_.body = "[version]\nnew=2.0\nlinks1=" + link + "\n";
    UseServer(server_.Url());
    Check();
    ASSERT_TRUE(DownloadEnabled());
    QTest::mouseClick(Child<QPushButton>("btnDownload"), Qt::LeftButton);
    EXPECT_TRUE(Memo().startsWith(QStringLiteral("下载链接不是网址,不能打开:")))
        << Memo().toStdString();
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateDialogTest, FailuresKeepTheOldListAndSayConnectionFailed) {
  const QString failed = QStringLiteral("连接失败!可能网络忙或没连接到网络...");
  server_.body = "[version]\nnew=1.63\n";
  UseServer(server_.Url());
  // The first check stores a list with version 1.63, which every later failure must leave in
  // place.
  Check();
  const std::string list = folder_ + "/update.ini";
  // Larger than 64 KiB, announced and not.
  for (const bool announce : {true, false}) {
    server_.announceLength = announce;
    // 70 KiB of padding pushes the body past 64 KiB, both with a Content-Length and without one.
    server_.body = "[version]\nnew=9.9\n" + QByteArray(70 * 1024, 'x');
    Check();
    EXPECT_EQ(Status(), failed);
    EXPECT_EQ(Memo(), failed);
    EXPECT_EQ(IniFile(list).ReadString("version", "new", ""), "1.63");
  }
  // No server listening; and an update-list address that is no web address.
  QTcpServer closed;
  // Listening and then closing gives a port that is free, so connecting to it is refused.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  // A file URL as the list address also fails as a connection failure and leaves downloading
  // disabled.
  for (const QString& url : {QStringLiteral("http://127.0.0.1:%1/update.ini").arg(port),
                             QStringLiteral("file:///etc/hostname")}) {
    UseServer(url);
    Check();
    EXPECT_EQ(Status(), failed);
    EXPECT_FALSE(DownloadEnabled());
  }
  EXPECT_EQ(IniFile(list).ReadString("version", "new", ""), "1.63");
}

// A server that never stops sending a byte now and then is cut off by the whole-download limit,
// not only one that goes silent; the old list stays.
TEST_F(UpdateDialogTest, ATricklingServerIsCutOffAtTheTimeLimit) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QTimer drip;
  std::vector<QTcpSocket*> sockets;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      sockets.push_back(socket);
      // The headers promise 60000 bytes, but only one byte follows every 50 ms, so the body never
      // ends on its own.
      socket->write("HTTP/1.1 200 OK\r\nContent-Length: 60000\r\n\r\n[version]\n");
    }
  });
  QObject::connect(&drip, &QTimer::timeout, [&] {
    for (QTcpSocket* socket : sockets) socket->write("x");
  });
  drip.start(50);
  const std::string list = folder_ + "/trickle.ini";
  { std::ofstream(list) << "[version]\nnew=1.63\n"; }
  TUpdateDownload download;
  // With a 600 ms limit the download is stopped long before the 10 s wait ends, and the reason
  // string names the limit.
  download.SetTimeLimit(600);
  bool ended = false, ok = true;
  QString reason;
  ASSERT_TRUE(
      download.Start(QUrl(QStringLiteral("http://127.0.0.1:%1/u.ini").arg(server.serverPort())),
                     QString::fromStdString(list), [&](bool good, const QString& why) {
                       ended = true;
                       ok = good;
                       reason = why;
                     }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(reason.contains(QStringLiteral("600 ms"))) << reason.toStdString();
  // The list that existed before the cut-off download is left as it was.
  EXPECT_EQ(IniFile(list).ReadString("version", "new", ""), "1.63");
}

TEST_F(UpdateDialogTest, AboutLinksAndTheHelpMenu) {
  std::vector<QString> opened;
  ScopedUrlOpener recorder([&](const QUrl& url) {
    opened.push_back(url.toString());
    return true;
  });
  TForm4 about(*skins_);
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  EXPECT_EQ(about.windowTitle(), QStringLiteral("关于"));
  auto* web = about.findChild<QLabel*>(QStringLiteral("WebLink"));
  auto* mail = about.findChild<QLabel*>(QStringLiteral("MailLink"));
  // The links are emitted directly on the labels, and each one reaches the recorder.
  emit web->linkActivated(QStringLiteral("https://quorvex.example.org/"));
  emit mail->linkActivated(QStringLiteral("mailto:support@quorvex.example.org"));
  EXPECT_TRUE(about.findChildren<QLabel*>().size() >= 4);
  about.hide();

  QMenu menu;
  FillHelpMenu(menu, about, *dialog_);
  // These two menu actions open the web and mail links again, making four URLs in all; the test
  // expects the about and update actions to open none.
  for (const char* name : {"WebSite", "MailAuthor"})
    menu.findChild<QAction*>(QString::fromLatin1(name))->trigger();
  // The handler is registered before the trigger, because the dialog's modal loop blocks the
  // trigger until the dialog closes; the poll runs inside that loop.
  test::WhenModal(QStringLiteral("Form4"), [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  menu.findChild<QAction*>(QStringLiteral("AboutItem"))->trigger();
  test::WhenModal(QStringLiteral("Form6"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  menu.findChild<QAction*>(QStringLiteral("UpdateItem"))->trigger();
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[1], QStringLiteral("mailto:support@quorvex.example.org"));
  EXPECT_EQ(opened[2], QStringLiteral("https://quorvex.example.org/"));
  EXPECT_EQ(opened[3], QStringLiteral("mailto:support@quorvex.example.org"));
}

}  // namespace
}  // namespace qv::app
