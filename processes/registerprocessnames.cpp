#include "processes/processwindows.h"
#include "processes/tfrm_procopis.h"
#include "shell/keptwindow.h"
#include "shell/session.h"

namespace processes {

void registerProcessNames(shell::WindowRegistry& windows, shell::Session& session) {
  // Kept for the run, so it keeps its register choice and sort order
  // between openings; the opener's argument is the page chosen.
  shell::addKeptWindow<TFrm_procopis>(
      windows, shell::Window::ProcessNames,
      [&session](QWidget* owner) -> TFrm_procopis* {
        return session.dataModule ? new TFrm_procopis(*session.dataModule, owner) : nullptr;
      },
      [](TFrm_procopis& names, int page) { names.showPage(page); });
}

}  // namespace processes
