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
    store::TDataModule1* dm = session.dataModule;
    if (!dm) return;
    // The tables are let go of for the check and opened again after it,
    // whatever came of it; then the check goes to the event log.
    dm->CloseDatabase();
    store::tableutil::CheckReport report;
    try {
      report = CheckTables(dm->database().directory(), {QStringLiteral("oper")}, owner);
    } catch (...) {
      dm->OpenDatabase();
      throw;
    }
    dm->OpenDatabase();
    dm->LogEvent(store::tableutil::CheckReport::kEvent, report.eventStatus(), 0);
    Dialogs::current().information(report.text());
  });
}

}  // namespace controllers
