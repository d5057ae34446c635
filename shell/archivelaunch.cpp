/*
 * Finds the archiver program and runs it with the database closed for the length of the run. A
 * failed run is written to the log and shown to the user through the current dialogs.
 */
#include "shell/archivelaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include "common/dialogs.h"
#include "store/backup/externalprogram.h"

namespace shell {

QString archiverProgram() {
  const QString name = QStringLiteral("arc_kwz");
  const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
  // A copy beside the running program is preferred over one found in PATH.
  if (QFileInfo(beside).isExecutable()) return beside;
  const QString inPath = QStandardPaths::findExecutable(name);
  return inPath.isEmpty() ? beside : inPath;
}

QString archiverFailedText() { return QStringLiteral("Wystąpił błąd podczas pracy modułu archiwizacji !"); }

bool launchArchiver(const ArchiverLaunch& launch) {
  if (launch.closeDatabase) launch.closeDatabase();
  const QString program = launch.program.isEmpty() ? archiverProgram() : launch.program;
  // runAndWait throws nothing: the database is opened again on every way.
  const store::backup::ProgramRun run =
      store::backup::runAndWait(program, {QStringLiteral("/M")}, launch.startupDirectory);
  if (launch.openDatabase) launch.openDatabase();
  // The log gets the program path, the reason and the exit code, while the user sees only the
  // fixed text.
  if (!run.ok()) {
    qWarning("archiver %s: %s, exit code %d", qPrintable(program), qPrintable(run.error), run.exitCode);
    Dialogs::current().error(archiverFailedText());
  }
  return run.ok();
}

}  // namespace shell
