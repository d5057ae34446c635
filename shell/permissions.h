#pragma once

#include <QString>

// What a level may do. The windows hide what a user may not use, but every
// action also checks here where it happens, so nothing hidden can still be
// reached (a shortcut, a script, a later window that forgot to hide it).
namespace shell::permissions {

// The menu bar and every administrator's function: above operator.
bool isAdministrator(int level);
// Adding, deleting and editing other users: above 100.
bool canEditUsers(int level);

// The text shown when an action is refused for the logged user's level.
QString refusalText();

// True when `allowed`; otherwise shows refusalText() as a warning through
// Dialogs and returns false.
bool require(bool allowed);

}  // namespace shell::permissions
