#include "processes/processwindows.h"
#include "processes/tfrm_procesy.h"
#include "processes/tfsetchart.h"
#include "shell/keptwindow.h"
#include "shell/session.h"

namespace processes {

void registerProcessList(shell::WindowRegistry& windows, shell::Session& session) {
  // Kept for the run; the filter it shows lives in the data module and so
  // holds from one opening to the next.
  shell::addKeptWindow<TFrm_procesy>(windows, shell::Window::Processes, [&session](QWidget* owner) {
    auto* list = new TFrm_procesy(session, owner);
    list->openChartSettings = [&session](QWidget* parent) {
      TFsetChart settings(session, parent);
      settings.exec();
    };
    return list;
  });
}

}  // namespace processes
