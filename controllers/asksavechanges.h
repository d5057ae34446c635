#pragma once

#include "common/dialogs.h"

namespace controllers {

// The question every editing window asks when it closes over unsaved edits:
// Yes saves, No drops them, Cancel keeps the window open.
Dialogs::Answer AskSaveChanges();

}  // namespace controllers
