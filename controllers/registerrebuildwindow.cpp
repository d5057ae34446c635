#include "common/dialogs.h"
#include "controllers/controllerwindows.h"
#include "controllers/tfrmtutil.h"
#include "link/controllerlink.h"
#include "shell/session.h"
#include "shell/windowregistry.h"
#include "store/engine/database.h"
#include "store/module/datamodule1.h"

namespace controllers {

void registerRebuildWindow(shell::WindowRegistry& windows, shell::Session& session) {
  windows.add(shell::Window::Rebuild, [&session, &windows](QWidget* owner, int) {
    // A download writes to the tables a rebuild replaces: the monitor is
    // closed and the link quiet first.
    if (windows.showing(shell::Window::Monitor) || kwzlink::ControllerLink::instance().gate.busy()) {
      Dialogs::current().warning(
          QStringLiteral("Przed przebudową bazy zamknij monitor i zaczekaj na koniec transmisji."));
      return;
    }
    if (!session.dataModule) return;
    Dialogs::current().information(
        CheckTables(session.dataModule->database().directory(), {QStringLiteral("oper")}, owner));
  });
}

}  // namespace controllers
