#pragma once

#include <QString>
#include <QStringList>

namespace store::backup {

struct ProgramRun {
  bool started = false;
  bool crashed = false;
  int exitCode = -1;
  QString error;  // why it did not start or did not end normally
  bool ok() const { return started && !crashed && exitCode == 0; }
};

// Runs `program` with `arguments` as given, without a shell, in
// `workingDirectory`, and waits for its end in a local event loop: timers,
// posted messages and painting go on, while input to the windows waits
// until the program has ended (nothing can be started twice meanwhile).
// Its output goes where this program's goes; its input is empty.
ProgramRun runAndWait(const QString& program, const QStringList& arguments, const QString& workingDirectory);

}  // namespace store::backup
