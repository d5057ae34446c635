// What the main window's buttons and menu items do.
#include <exception>

#include "common/dialogs.h"
#include "link/controllerlink.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "shell/taboutbox.h"
#include "shell/tfrmdiags.h"
#include "shell/tmainform.h"
#include "store/module/datamodule1.h"

namespace shell {

void TMainForm::processesClicked() {
  guarded([this] {
    // The processes table is null when no data module is loaded; the guard below then does
    // nothing.
    store::Dataset* processes = session_.dataModule ? session_.dataModule->Tab_procmain.get() : nullptr;
    // The list sets its own filter; the other windows see the whole table.
    struct Unfiltered {
      store::Dataset* table;
      // The filter is switched off both before the window opens and when the guard is destroyed,
      // so it is also off again if openBusy throws and guarded catches the failure.
      explicit Unfiltered(store::Dataset* t) : table(t) { off(); }
      ~Unfiltered() { off(); }
      void off() {
        if (table && table->active()) table->setFiltered(false);
      }
    } unfiltered(processes);
    openBusy(Window::Processes);
  });
}

void TMainForm::readingClicked() {
  // The reading window's opener brings it forward when it is already up.
  guarded([this] { openBusy(Window::Reading); });
}

void TMainForm::monitorClicked() {
  guarded([this] { openMonitor(); });
}

void TMainForm::openMonitor() {
  // Already up: nothing more is done here.
  if (windows_.showing(Window::Monitor)) return;
  store::Dataset* controllers = session_.dataModule ? session_.dataModule->Tab_logger.get() : nullptr;
  // The monitor is refused when the controllers table is missing, closed or empty.
  if (!controllers || !controllers->active() || controllers->isEmpty()) {
    Dialogs::current().warning(QStringLiteral("UWAGA: brak zarejestrowanych sterowników !") + QStringLiteral("\r\n") +
                               QStringLiteral("Dodaj sterowniki w MENU->USTAWIENIA->STEROWNIKI"));
    return;
  }
  windows_.open(Window::Monitor, this);
}

void TMainForm::productsClicked() {
  guarded([this] {
    // A cancelled choice or a page outside ByProductId..AdditionalRecords (0..2) opens nothing.
    const std::optional<int> page = chooseNamesPage(this);
    if (!page || *page < ByProductId || *page > AdditionalRecords) return;
    openBusy(Window::ProcessNames, *page);
  });
}

void TMainForm::archiveClicked() {
  guarded([this] { openBusy(Window::Archive); });
}

TFrmDiags* TMainForm::diagnostics() {
  // The level check runs before guarded, so a refusal returns null without opening anything.
  if (!permissions::require(administrator())) return nullptr;
  TFrmDiags* window = nullptr;
  // Captured by reference so the window built inside can be returned; it stays null when there is
  // no data module or the constructor throws.
  guarded([&] {
    if (!session_.dataModule) return;
    window = new TFrmDiags(session_.dataModule->database(), this);
    // The window deletes itself when closed, so the returned pointer is only good while it is up.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
  });
  return window;
}

void TMainForm::verification() {
  if (!permissions::require(administrator())) return;
  guarded([this] { windows_.open(Window::Verification, this); });
}

void TMainForm::rebuildDatabase() {
  if (!permissions::require(administrator())) return;
  // The check lets go of the database and opens it again itself, after
  // saying whether it may run at all.
  guarded([this] { windows_.open(Window::Rebuild, this); });
}

void TMainForm::userList() {
  if (!permissions::require(administrator())) return;
  guarded([this] { showUserList(session_, this); });
}

void TMainForm::programParameters() {
  if (!permissions::require(administrator())) return;
  guarded([this] {
    // The failure is held rather than let through, so applySerialOptions still runs after it; it
    // is then rethrown for guarded to show.
    std::exception_ptr failure;
    try {
      withDatabaseClosed([this] { showParameters(session_, this); });
    } catch (...) {
      failure = std::current_exception();
    }
    // Whatever was changed before a failure is in force as well.
    applySerialOptions();
    if (failure) std::rethrow_exception(failure);
  });
}

void TMainForm::applySerialOptions() {
  // Without a data module no station settings exist, so the serial link is left as it is.
  if (!session_.dataModule) return;
  const StationSettings& settings = session_.dataModule->settings();
  auto& link = kwzlink::ControllerLink::instance();
  link.applyStationSettings(settings);
  // Only the ports of the chosen kind stay open: the alternative port flag closes the primary
  // ports, otherwise the alternative port is closed.
  if (settings.flag(StationSettings::AlternativePort))
    link.ports.closePrimaries();
  else
    link.ports.closeAlternative();
}

void TMainForm::controllerList() {
  if (!permissions::require(administrator())) return;
  guarded([this] {
    // The link's identity cache is emptied each time before the controller list opens.
    kwzlink::ControllerLink::instance().identityCache.clear();
    windows_.open(Window::Controllers, this);
  });
}

void TMainForm::programTransmission() {
  if (!permissions::require(administrator())) return;
  guarded([this] { windows_.open(Window::Programs, this); });
}

void TMainForm::setup() {
  if (!permissions::require(administrator())) return;
  guarded([this] { windows_.open(Window::Setup, this); });
}

void TMainForm::controllerClock() {
  if (!permissions::require(administrator())) return;
  guarded([this] { windows_.open(Window::Clock, this); });
}

void TMainForm::bufferClearing() {
  if (!permissions::require(administrator())) return;
  guarded([this] { windows_.open(Window::BufferClearing, this); });
}

void TMainForm::about() {
  // Shown modally, with no level check, to any user.
  TAboutBox box(this);
  box.exec();
}

}  // namespace shell
