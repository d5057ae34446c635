#include <QPointer>
#include <memory>

#include "processes/processwindows.h"
#include "processes/tfrm_procesy.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

namespace processes {

void registerProcessList(shell::WindowRegistry& windows, shell::Session& session) {
  // One window for the whole run, made at its first opening over the main
  // window (which then owns it); the filter it shows lives in the data
  // module and so holds from one opening to the next.
  auto window = std::make_shared<QPointer<TFrm_procesy>>();
  windows.add(
      shell::Window::Processes,
      [window, &session](QWidget* owner, int) {
        if (!*window) *window = new TFrm_procesy(session, owner);
        TFrm_procesy* w = *window;
        if (w->isVisible()) {
          w->raise();
          w->activateWindow();
          return;
        }
        w->exec();
      },
      [window] { return *window && (*window)->isVisible(); });
}

}  // namespace processes
