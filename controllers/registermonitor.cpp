#include "controllers/controllerwindows.h"
#include "controllers/tfrm_monitor.h"
#include "shell/keptwindow.h"
#include "shell/session.h"

namespace controllers {

void registerMonitor(shell::WindowRegistry& windows, shell::Session& session) {
  if (!session.dataModule) return;
  // Kept for the run: its stored records, on-line processes and
  // automatic-download memory outlive each showing.
  shell::addKeptWindow<TFrm_monitor>(
      windows, shell::Window::Monitor, [&session](QWidget* owner) { return new TFrm_monitor(session, owner); },
      [](TFrm_monitor& monitor, int) { monitor.prepare(); });
}

}  // namespace controllers
