/*
 * Each level check compares with a fixed threshold; require shows one shared refusal warning and
 * returns false when not allowed.
 */
#include "shell/permissions.h"

#include "common/dialogs.h"
#include "shell/session.h"

namespace shell::permissions {

// Strictly above: kOperator (50) itself is not an administrator, 51 is.
bool isAdministrator(int level) { return level > kOperator; }

bool canEditUsers(int level) { return level > 100; }

QString refusalText() { return QStringLiteral("Brak uprawnień do wykonania tej czynności !"); }

bool require(bool allowed) {
  if (!allowed) Dialogs::current().warning(refusalText());
  return allowed;
}

}  // namespace shell::permissions
