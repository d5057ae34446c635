#include <memory>

#include "processes/processwindows.h"
#include "processes/tfrm_procopis.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

namespace processes {

void registerProcessNames(shell::WindowRegistry& windows, shell::Session& session) {
  // Made at its first opening and kept, so it keeps its register choice and
  // sort order between openings.
  auto window = std::make_shared<std::unique_ptr<TFrm_procopis>>();
  windows.add(shell::Window::ProcessNames, [&session, window](QWidget* owner, int page) {
    if (!session.dataModule) return;
    if (!*window) *window = std::make_unique<TFrm_procopis>(*session.dataModule, owner);
    TFrm_procopis& names = **window;
    names.showPage(page);
    names.exec();
  });
}

}  // namespace processes
