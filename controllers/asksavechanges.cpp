/*
 * Puts the save-changes question to the current dialogs and returns their three-way answer.
 */
#include "controllers/asksavechanges.h"

namespace controllers {

Dialogs::Answer AskSaveChanges() {
  return Dialogs::current().askYesNoCancel(QStringLiteral("Czy chcesz zapisać zmiany ?"));
}

}  // namespace controllers
