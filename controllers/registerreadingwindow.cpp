#include "controllers/controllerwindows.h"
#include "controllers/tfrm_procodczyt.h"
#include "shell/keptwindow.h"
#include "shell/session.h"

namespace controllers {

void registerReadingWindow(shell::WindowRegistry& windows, shell::Session& session) {
  // The downloads of the worker thread are registered once for this window
  // and the monitor (app::registerWindows).
  shell::addKeptWindow<TFrm_procOdczyt>(windows, shell::Window::Reading,
                                        [&session](QWidget* owner) { return new TFrm_procOdczyt(session, owner); });
}

}  // namespace controllers
