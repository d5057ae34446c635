#pragma once

#include <functional>

#include "common/dialogs.h"

namespace shell {

// Runs one step of a window on its tables. A failure of the store is shown
// with the store's text (in a box of `kind`) and gives false; the window
// stays as it was. Anything else goes to the caller.
bool storeStep(const std::function<void()>& step, Dialogs::Kind kind = Dialogs::Kind::Error);

}  // namespace shell
