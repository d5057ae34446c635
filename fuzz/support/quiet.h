#pragma once

#include "common/dialogs.h"

// What every harness installs once: Qt's messages and the dialogs go
// nowhere, so a run's output is libFuzzer's own and no message box text is
// printed a million times.
namespace fuzzing {

class SilentDialogs final : public Dialogs {
 public:
  void information(const QString&, const QString&) override {}
  void warning(const QString&, const QString&) override {}
  void error(const QString&, const QString&) override {}
  bool askYesNo(const QString&, const QString&) override { return false; }
  Answer askYesNoCancel(const QString&, const QString&) override { return Answer::Cancel; }
};

// Idempotent; harnesses call it at the top of every input.
void quietOnce();

}  // namespace fuzzing
