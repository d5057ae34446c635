/*
 * Runs a step and turns a thrown store::StoreError into a dialog of `kind` and a false result.
 */
#include "shell/storestep.h"

#include "store/engine/storeerror.h"

namespace shell {

bool storeStep(const std::function<void()>& step, Dialogs::Kind kind) {
  try {
    step();
  } catch (const store::StoreError& e) {
    Dialogs::show(kind, e.text());
    return false;
  }
  return true;
}

}  // namespace shell
