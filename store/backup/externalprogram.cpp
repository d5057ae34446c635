#include "store/backup/externalprogram.h"

#include <QEventLoop>
#include <QProcess>

namespace store::backup {

ProgramRun runAndWait(const QString& program, const QStringList& arguments, const QString& workingDirectory) {
  ProgramRun run;
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(workingDirectory);
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setStandardInputFile(QProcess::nullDevice());

  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop, &process](QProcess::ProcessError) {
    if (process.state() == QProcess::NotRunning) loop.quit();
  });
  process.start();
  // Only the start itself is waited for without the loop: the exec of the
  // child, a matter of microseconds, reported through a pipe.
  if (!process.waitForStarted(-1)) {
    run.error = process.errorString();
    return run;
  }
  run.started = true;
  // The end may already have been seen during the start.
  if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
  run.crashed = process.exitStatus() == QProcess::CrashExit;
  run.exitCode = run.crashed ? -1 : process.exitCode();
  if (run.crashed) run.error = process.errorString();
  return run;
}

}  // namespace store::backup
