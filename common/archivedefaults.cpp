/*
 * Builds the settings a new station starts with and writes them to disk only when no settings file
 * exists yet.
 */
#include "common/archivedefaults.h"

#include <QDir>
#include <QFileInfo>

ArchiveSettings defaultArchiveSettings(const QString& programDir, const QString& databaseDir) {
  ArchiveSettings s;
  s.programDir = programDir;
  // The archive folder is placed inside the program folder, not beside the database.
  s.archiveDir = QDir(programDir).filePath(QStringLiteral("ARCHIWUM"));
  // Processes are kept for 365 days, with the cut rounded to a month boundary.
  s.daysToKeep = 365;
  s.roundToMonth = true;
  s.databaseDir = databaseDir;
  s.dataDirName = QStringLiteral("DANE");
  s.processTable = QStringLiteral("pro_main.db");
  s.processIndex = QStringLiteral("ind_data");
  s.processDateField = QStringLiteral("DataGodzina");
  s.files = {QStringLiteral("*.dat")};
  s.tables = {QStringLiteral("pro_main.db"), QStringLiteral("pro_data.db")};
  // Processes dated from the threshold on stay; samples follow their process.
  s.conditions = {QStringLiteral("000DataGodzina;&DATA_PROGOWA>;>=;AND;;;;;"),
                  QStringLiteral("001Lp_main;;;;T;pro_main.db;Lp;;")};
  return s;
}

bool ensureArchiveSettings(const QString& path, const QString& programDir, const QString& databaseDir, QString* error) {
  // An existing file is kept whatever it holds; it is not even read, so a damaged file still
  // returns true.
  if (QFileInfo::exists(path)) return true;
  // Fails, with the reason in *error, when a given folder path does not fit its fixed field or the
  // write itself fails.
  return defaultArchiveSettings(programDir, databaseDir).save(path, error);
}
