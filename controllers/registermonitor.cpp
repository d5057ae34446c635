#include <QPointer>
#include <memory>

#include "controllers/controllerwindows.h"
#include "controllers/tfrm_monitor.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

namespace controllers {

void registerMonitor(shell::WindowRegistry& windows, shell::Session& session) {
  if (!session.dataModule) return;
  // One window for the whole run, made at its first opening over the main
  // window (which then owns it): its stored records, on-line processes and
  // automatic-download memory outlive each showing.
  auto window = std::make_shared<QPointer<TFrm_monitor>>();
  windows.add(
      shell::Window::Monitor,
      [window, &session](QWidget* owner, int) {
        if (!*window) *window = new TFrm_monitor(session, owner);
        TFrm_monitor* w = *window;
        if (w->isVisible()) return;
        w->prepare();
        w->exec();
      },
      [window] { return *window && (*window)->isVisible(); });
}

}  // namespace controllers
