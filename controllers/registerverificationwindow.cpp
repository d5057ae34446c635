#include "controllers/controllerwindows.h"
#include "controllers/tform_weryfikuj.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

namespace controllers {

void registerVerificationWindow(shell::WindowRegistry& windows, shell::Session& session) {
  // Made at each opening and freed at its closing: it holds nothing
  // between two runs, and each opening starts from today's range.
  windows.add(shell::Window::Verification, [&session](QWidget* owner, int) {
    if (!session.dataModule) return;
    TForm_Weryfikuj window(session, owner);
    window.exec();
  });
}

}  // namespace controllers
