/*
 * Shows the controller list, the settings window with its on-line panel and the device chooser
 * over the session's database. Each window has its pending events processed, then goes to the
 * caller's shoot callback with a picture name. A controller table with no rows first gets two
 * sample chambers on port 1, so the lists have content.
 */
#include "controllers/shots_controllers.h"

#include <QApplication>

#include "controllers/tfrm_listasterow.h"
#include "controllers/tfrm_ustawsterow.h"
#include "controllers/tfrm_wybierzkvl.h"
#include "shell/session.h"
#include "store/module/datamodule1.h"

namespace controllers::shots {

namespace {

// Appends and posts one controller row; fields not set here keep what append gave them.
void addController(store::Dataset& t, const QString& name, int port, int address, const QString& type) {
  t.append();
  t.setValue(QStringLiteral("NazwaSterow"), name);
  t.setValue(QStringLiteral("Com"), port);
  t.setValue(QStringLiteral("Adres485"), address);
  t.setValue(QStringLiteral("TypSterow"), type);
  t.post();
}

}  // namespace

void pictureControllerWindows(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  store::TDataModule1& dm = *session.dataModule;
  store::Dataset& t = *dm.Tab_logger;
  if (!t.active()) t.open();
  if (t.isEmpty()) {
    addController(t, QStringLiteral("Komora 1"), 1, 1, QStringLiteral("TYP: pvx372"));
    addController(t, QStringLiteral("Komora 2"), 1, 2, QStringLiteral("TYP: pvx5300"));
  }
  // Leaves the table's cursor on its first record before any window is made over it.
  t.first();
  {
    TFrm_ListaSterow list(dm, session.level);
    list.show();
    // Lets the shown window lay out and paint before it is pictured.
    QApplication::processEvents();
    shoot(&list, QStringLiteral("controllers_list"));
  }
  {
    // The on-line panel is the administrators'; the picture shows it.
    TFrm_UstawSterow settings(dm, shell::kAdministrator);
    settings.showOnlinePanel();
    settings.show();
    QApplication::processEvents();
    shoot(&settings, QStringLiteral("controllers_settings"));
  }
  {
    TFrm_WybierzKVL chooser(dm);
    chooser.show();
    QApplication::processEvents();
    shoot(&chooser, QStringLiteral("controllers_chooser"));
  }
}

}  // namespace controllers::shots
