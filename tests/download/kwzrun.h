/*
 * Runs the kwz command-line binary in a chosen working directory, waits for it to finish and
 * returns its exit status together with everything it wrote to standard output and standard error.
 */
#pragma once

// kwz run as a technician runs it: in a working directory, waited for.
#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/support/testdirs.h"

namespace download_testing {

struct KwzRun {
  int status = -1;
  QString out, err;
};

// If kwz fails to start or outlives the timeout (120 s by default), it is killed and the status is
// -1; the output read so far is kept, and the error text is replaced by a fixed message.
inline KwzRun runKwz(const QString& workingDirectory, const QStringList& args, int timeoutMs = 120000) {
  QProcess p;
  p.setWorkingDirectory(workingDirectory);
  p.start(testing_support::binary(QStringLiteral("cli/kwz")), args);
  if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return {-1, QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("kwz did not finish")};
  }
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace download_testing
