// The long-lived windows of later subsystems join the main window here.
#include "controllers/controllerwindows.h"
#include "controllers/tfrm_procodczyt.h"
#include "processes/processwindows.h"
#include "programs/programwindows.h"
#include "shell/session.h"
#include "shell/tmainform.h"
#include "shell/windowregistry.h"

namespace app {

// Each subsystem adds its window's opener to `windows` (the controllers,
// the monitor, the reading, the processes, ...); until it does, the main
// window keeps its button and menu item disabled.
void registerWindows(shell::WindowRegistry& windows, shell::Session& session) {
  // The worker thread's downloads, for the reading window and the
  // monitor alike: registered once, before either can start one.
  if (session.dataModule) controllers::registerDownloads(session);
  controllers::registerControllerList(windows, session);
  controllers::registerMonitor(windows, session);
  processes::registerProcessList(windows, session);
  processes::registerProcessNames(windows, session);
  controllers::registerReadingWindow(windows, session);
  controllers::registerRebuildWindow(windows, session);
  controllers::registerVerificationWindow(windows, session);
  programs::registerProgramsWindow(windows, session);
  controllers::registerMaintenanceWindows(windows, session);
  shell::TMainForm::registerArchivePeriod(windows);
}

}  // namespace app
