// The long-lived windows of later subsystems join the main window here.
#include "controllers/controllerwindows.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

namespace app {

// Each subsystem adds its window's opener to `windows` (the controllers,
// the monitor, the reading, the processes, ...); until it does, the main
// window keeps its button and menu item disabled.
void registerWindows(shell::WindowRegistry& windows, shell::Session& session) {
  controllers::registerControllerList(windows, session);
  controllers::registerReadingWindow(windows, session);
}

}  // namespace app
