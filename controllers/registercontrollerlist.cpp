/*
 * Registers the controller list window: each opening, when the session has a database, runs a
 * modal list dialog at the session's access level.
 */
#include "controllers/controllerwindows.h"
#include "controllers/tfrm_listasterow.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

namespace controllers {

void registerControllerList(shell::WindowRegistry& windows, shell::Session& session) {
  windows.add(shell::Window::Controllers, [&session](QWidget* owner, int) {
    if (!session.dataModule) return;
    TFrm_ListaSterow list(*session.dataModule, session.level, owner);
    list.exec();
  });
}

}  // namespace controllers
