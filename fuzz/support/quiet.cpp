/*
 * On the first call per process, a static initializer installs dialogs that answer no or cancel
 * and a handler that drops every Qt message.
 */
#include "fuzz/support/quiet.h"

#include <QtGlobal>

namespace fuzzing {

void quietOnce() {
  static const bool done = [] {
    static SilentDialogs dialogs;
    Dialogs::install(&dialogs);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return true;
  }();
  (void)done;
}

}  // namespace fuzzing
