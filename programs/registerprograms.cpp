/*
 * Adds the program management window to the main window's registry, but only when the session has
 * a data module.
 */
#include "programs/programwindows.h"
#include "programs/tform_programy_kojarz.h"
#include "shell/keptwindow.h"
#include "shell/session.h"

namespace programs {

void registerProgramsWindow(shell::WindowRegistry& windows, shell::Session& session) {
  // Without a data module the window is not registered at all.
  if (!session.dataModule) return;
  shell::addKeptWindow<TForm_Programy_Kojarz>(windows, shell::Window::Programs, [&session](QWidget* owner) {
    return new TForm_Programy_Kojarz(session, owner);
  });
}

}  // namespace programs
