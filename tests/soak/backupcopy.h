#pragma once

// What a night's backup left in its folder, as the station soak judges it.
#include <QString>

namespace soak {

struct BackupCopy {
  bool found = false;  // a folder of the day holding a database
  QString folder;      // the day's folder ("yyyymmdd", or "yyyymmdd (n)")
  QString database;    // the copied database file
  QString integrity;   // what PRAGMA integrity_check said ("ok"), or why it could not run
  bool sound() const { return found && integrity == QLatin1String("ok"); }
};

// The copy of `date` ("yyyymmdd") in `backupDir`: a folder of that name
// (or a free name beside it) with the data folder and its database inside.
BackupCopy findBackupCopy(const QString& backupDir, const QString& date);

// PRAGMA integrity_check of a database file, opened read-only on a
// connection of its own: "ok", or what is wrong.
QString integrityOf(const QString& databaseFile);

}  // namespace soak
