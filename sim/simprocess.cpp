/*
 * Runs the simulator program as a child QProcess and talks to it line by line over its standard
 * input and output. start passes "--dir linkDir" ahead of the caller's arguments, then reads
 * output lines until "ready", keeping each "NAME DEVICE LINK" line in devices_. command writes one
 * line and returns the first complete reply line. pendingOutput_ holds bytes read but not yet
 * consumed and is shared by both, so a line that arrived early stays for the next call. Standard
 * error is gathered into errors_ when start fails and whenever errorOutput() is called.
 */
#include "sim/simprocess.h"

#include <QDeadlineTimer>
#include <QDir>

namespace sim {

SimProcess::SimProcess(QString program, QString linkDir) : program_(std::move(program)), linkDir_(std::move(linkDir)) {}

SimProcess::~SimProcess() {
  if (process_.state() != QProcess::NotRunning) stop();
}

bool SimProcess::start(const QStringList& args, int timeoutMs) {
  process_.setProgram(program_);
  process_.setArguments(QStringList{QStringLiteral("--dir"), linkDir_} + args);
  process_.start();
  if (!process_.waitForStarted(timeoutMs)) {
    errors_ += process_.errorString();
    return false;
  }
  // The deadline starts only after the process has started, so start can take up to twice
  // timeoutMs in all.
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    qsizetype eol;
    // Only complete lines are consumed; a partial line stays in the buffer until its newline
    // arrives.
    while ((eol = pendingOutput_.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(pendingOutput_.left(eol)).trimmed();
      pendingOutput_.remove(0, eol + 1);
      if (line == QLatin1String("ready")) return true;
      // "NAME DEVICE LINK"
      const QStringList words = line.split(QLatin1Char(' '));
      // Lines with any other word count are skipped; a repeated name replaces the device kept for
      // it.
      if (words.size() == 3) devices_.insert(words[0], words[1]);
    }
    // waitForReadyRead returns false when no output comes before the deadline or when the process
    // ends.
    if (deadline.hasExpired() || !process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      errors_ += QString::fromUtf8(process_.readAllStandardError());
      return false;
    }
    pendingOutput_ += process_.readAllStandardOutput();
  }
}

QString SimProcess::linkPath(const QString& line) const { return QDir(linkDir_).filePath(line); }

QString SimProcess::command(const QString& text, int timeoutMs) {
  process_.write((text.trimmed() + QLatin1Char('\n')).toUtf8());
  const QDeadlineTimer deadline(timeoutMs);
  while (!pendingOutput_.contains('\n')) {
    if (deadline.hasExpired() || !process_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
      return QStringLiteral("błąd: kwz-sim nie odpowiada");
    pendingOutput_ += process_.readAllStandardOutput();
  }
  const qsizetype eol = pendingOutput_.indexOf('\n');
  const QString reply = QString::fromUtf8(pendingOutput_.left(eol)).trimmed();
  pendingOutput_.remove(0, eol + 1);
  return reply;
}

bool SimProcess::stop(int timeoutMs) {
  // A process that is not running is not stopped again; the result only reflects its last exit
  // code.
  if (process_.state() == QProcess::NotRunning) return process_.exitCode() == 0;
  process_.terminate();
  if (!process_.waitForFinished(timeoutMs)) {
    // After a kill the result is false even though the process then ends.
    process_.kill();
    process_.waitForFinished(timeoutMs);
    return false;
  }
  return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QString SimProcess::errorOutput() {
  // Each call appends the standard error not yet read, so the text keeps growing across calls.
  errors_ += QString::fromUtf8(process_.readAllStandardError());
  return errors_;
}

}  // namespace sim
