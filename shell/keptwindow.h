#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "shell/windowregistry.h"

namespace shell {

// Registers a window that is made at its first opening, over the main
// window (which then owns it and deletes it at the end of the run), and
// kept for the rest of the run, so what it holds outlives each showing.
// An opening while it is up brings it forward; otherwise `beforeShow` gets
// the opener's argument and the window is shown modally.
template <class W>
void addKeptWindow(WindowRegistry& windows, Window which, std::function<W*(QWidget* owner)> make,
                   std::function<void(W&, int argument)> beforeShow = {}) {
  auto window = std::make_shared<QPointer<W>>();
  windows.add(
      which,
      [window, make = std::move(make), beforeShow = std::move(beforeShow)](QWidget* owner, int argument) {
        if (!*window) *window = make(owner);
        W* w = *window;
        if (!w) return;
        if (w->isVisible()) {
          w->raise();
          w->activateWindow();
          return;
        }
        if (beforeShow) beforeShow(*w, argument);
        w->exec();
      },
      [window] { return *window && (*window)->isVisible(); });
}

}  // namespace shell
