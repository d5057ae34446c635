/*
 * Registers three maintenance windows: the setup editor and the clock dialog, each opened only
 * after chooseController succeeds, and the registration-buffer clearing. None of them does
 * anything when the session has no database.
 */
#include "controllers/bufferclearing.h"
#include "controllers/controllerwindows.h"
#include "controllers/tdatakvldlg.h"
#include "controllers/tformsetupd.h"
#include "controllers/tfrm_wybierzkvl.h"
#include "link/controllerlink.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

namespace controllers {

void registerMaintenanceWindows(shell::WindowRegistry& windows, shell::Session& session) {
  windows.add(shell::Window::Setup, [&session](QWidget* owner, int) {
    if (!session.dataModule || !chooseController(owner, session)) return;
    TFormSetupD editor(session, owner);
    editor.prepare();
    editor.exec();
  });
  windows.add(shell::Window::Clock, [&session](QWidget* owner, int) {
    if (!session.dataModule || !chooseController(owner, session)) return;
    // Copied by value from the link's current controller, so RefuseClockFor can turn it away
    // before the dialog is opened on it.
    const kwzlink::CurrentController controller = kwzlink::ControllerLink::instance().Current;
    if (RefuseClockFor(controller)) return;
    TDataKVLDlg dialog(controller, owner);
    dialog.exec();
  });
  windows.add(shell::Window::BufferClearing, [&session](QWidget* owner, int) {
    if (session.dataModule) ClearRegistrationBuffer(owner, session);
  });
}

}  // namespace controllers
