/*
 * Works out what a run started now would do. Any trimming a cut-off run left is finished first.
 * Then the cut and threshold dates are computed, and the process table is counted against the cut.
 * The outcome is NoProcessTable, NothingToDo, or Run with the archive folder name.
 */
#include "archiver/core/runplan.h"

#include <QDir>

#include "archiver/core/archiverun.h"

namespace archiver {

QString noProcessTableText() {
  return QStringLiteral("Brak pliku procesów. Sprawdź poprawność wprowadzonych danych !");
}

Plan planRun(const ArchiveSettings& settings, DateTime today) {
  Plan p;
  // Counted before the trimming a killed run left undone, the processes
  // already in its archive would be counted again.
  finishPending(settings, &p.pendingErrors);
  p.cut = cutDate(today, settings.daysToKeep, settings.roundToMonth);
  p.threshold = thresholdDate(p.cut);
  // Blank or whitespace-only settings fall back to "pro_main.db" and "DataGodzina"; a non-blank
  // value is passed on untrimmed.
  const QString table =
      settings.processTable.trimmed().isEmpty() ? QStringLiteral("pro_main.db") : settings.processTable;
  const QString field =
      settings.processDateField.trimmed().isEmpty() ? QStringLiteral("DataGodzina") : settings.processDateField;
  // A blank or missing database directory gives NoProcessTable with p.error left empty; only
  // readSpan's failures fill it.
  if (settings.databaseDir.trimmed().isEmpty() || !QDir(settings.databaseDir).exists() ||
      !readSpan(settings.databaseDir, table, field, p.cut, &p.span, &p.error)) {
    p.outcome = Plan::Outcome::NoProcessTable;
    return p;
  }
  p.folderName = archiveFolderName(p.span.earliest, p.cut);
  p.outcome = worthRunning(p.span, settings) ? Plan::Outcome::Run : Plan::Outcome::NothingToDo;
  return p;
}

}  // namespace archiver
