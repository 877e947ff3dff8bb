/*
 * Builds a window's skin menu of checkable, mutually exclusive actions, one per entry of
 * SkinMenu(), each named by its key. Triggering an action calls TSkinManager::Choose, and
 * SkinApplied re-checks the matching action whenever any skin is applied.
 */
#include "app/windows/SkinMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "app/model/SkinTable.h"
#include "app/windows/QtText.h"
#include "app/windows/SkinManager.h"

namespace qv::app {

QMenu* CreateSkinMenu(TSkinManager& skins, QWidget* window) {
  auto* menu = new QMenu(QStringLiteral("皮肤"), window);
  menu->setObjectName(QStringLiteral("SkinMenu"));
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  for (const Skin* skin : SkinMenu()) {
    const QString key = ToQString(skin->Key);
    QAction* action = menu->addAction(QString::fromUtf8(
        skin->MenuCaption.data(), static_cast<qsizetype>(skin->MenuCaption.size())));
    action->setObjectName(key);
    action->setCheckable(true);
    action->setChecked(skins.CurrentKey() == skin->Key);
    group->addAction(action);
    const bool themeFile = !skin->ThemeFile.empty();
    // The QPointer becomes null if the window is deleted, so the lambda never touches a destroyed
    // window; skins is captured by reference and must outlive the menu.
    QPointer<QWidget> target(window);
    // The connection's context is menu, so the lambda goes away together with the menu.
    QObject::connect(action, &QAction::triggered, menu, [&skins, key, themeFile, target] {
      skins.Choose(key.toStdString());
      if (themeFile && target && target->isMinimized()) target->showNormal();
    });
  }
  // The check mark follows the skin also when it changes elsewhere (stored key at start-up).
  QObject::connect(&skins, &TSkinManager::SkinApplied, menu, [menu](const QString& key) {
    // Compares the object names set above with the applied key.
    for (QAction* action : menu->actions()) action->setChecked(action->objectName() == key);
  });
  return menu;
}

}  // namespace qv::app
