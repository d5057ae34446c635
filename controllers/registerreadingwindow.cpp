#include <QPointer>
#include <memory>

#include "controllers/controllerwindows.h"
#include "controllers/tfrm_procodczyt.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

namespace controllers {

void registerReadingWindow(shell::WindowRegistry& windows, shell::Session& session) {
  // The downloads of the worker thread are registered once for this window
  // and the monitor (app::registerWindows).
  // One window for the whole run, made at its first opening over the main
  // window (which then owns it).
  auto window = std::make_shared<QPointer<TFrm_procOdczyt>>();
  windows.add(
      shell::Window::Reading,
      [window, &session](QWidget* owner, int) {
        if (!*window) *window = new TFrm_procOdczyt(session, owner);
        TFrm_procOdczyt* w = *window;
        if (w->isVisible()) {
          w->raise();
          w->activateWindow();
          return;
        }
        w->exec();
      },
      [window] { return *window && (*window)->isVisible(); });
}

}  // namespace controllers
