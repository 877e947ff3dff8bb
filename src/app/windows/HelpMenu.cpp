/*
 * Fills the main window's help menu with four entries in two groups split by a separator. The
 * first two open the web site and a mailto link to the mail address through OpenDesktopUrl. The
 * last two run the about and update dialogs modally. Each action is connected with the menu or the
 * dialog as the context object, so a connection goes away when that object is destroyed.
 */
#include "app/windows/HelpMenu.h"

#include <QMenu>
#include <QUrl>

#include "app/model/ProductInfo.h"
#include "app/windows/AboutDialog.h"
#include "app/windows/DesktopOpen.h"
#include "app/windows/UpdateDialog.h"

namespace qv::app {

void FillHelpMenu(QMenu& menu, TForm4& about, TForm6& update) {
  QAction* web = menu.addAction(QStringLiteral("软件网站"));
  web->setObjectName(QStringLiteral("WebSite"));
  QObject::connect(web, &QAction::triggered, &menu,
                   [] { OpenDesktopUrl(QUrl(QString::fromUtf8(kWebAddress))); });
  QAction* mail = menu.addAction(QStringLiteral("作者联系信箱"));
  mail->setObjectName(QStringLiteral("MailAuthor"));
  QObject::connect(mail, &QAction::triggered, &menu, [] {
    OpenDesktopUrl(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(kMailAddress)));
  });
  menu.addSeparator();
  QAction* aboutItem = menu.addAction(QStringLiteral("关于软件"));
  aboutItem->setObjectName(QStringLiteral("AboutItem"));
  // exec() blocks in the dialog's own event loop, so the menu's trigger returns only once the
  // dialog is closed.
  QObject::connect(aboutItem, &QAction::triggered, &about, [&about] { about.exec(); });
  QAction* updateItem = menu.addAction(QStringLiteral("网上升级..."));
  updateItem->setObjectName(QStringLiteral("UpdateItem"));
  QObject::connect(updateItem, &QAction::triggered, &update, [&update] { update.exec(); });
}

}  // namespace qv::app
