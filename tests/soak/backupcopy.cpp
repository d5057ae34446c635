/*
 * Locates one night's backup of the database under a backup directory and checks whether it is
 * intact. findBackupCopy walks the day's folders in name order and searches each one, subfolders
 * included, for the database file. It accepts only a file that lies in a folder named DANE and
 * runs integrityOf on each such file until one reports ok.
 */
#include "tests/soak/backupcopy.h"

#include <QDir>
#include <QDirIterator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include "store/engine/database.h"

namespace soak {

QString integrityOf(const QString& databaseFile) {
  // A unique connection name per call, so a check never reuses or clashes with another named
  // connection.
  const QString name = QStringLiteral("integrity-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  QString result;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(databaseFile);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
      result = QStringLiteral("cannot open: ") + db.lastError().text();
    } else {
      QSqlQuery q(db);
      if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
        result = QStringLiteral("cannot check: ") + q.lastError().text();
      } else {
        QStringList lines;
        while (q.next()) lines << q.value(0).toString();
        result = lines.join(QStringLiteral("; "));
      }
      db.close();
    }
  }
  QSqlDatabase::removeDatabase(name);
  return result;
}

BackupCopy findBackupCopy(const QString& backupDir, const QString& date) {
  BackupCopy copy;
  const QDir dir(backupDir);
  for (const QString& folder :
       dir.entryList({date, date + QStringLiteral(" (*)")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    // The data folder lies in the copy of the start-up folder, or beside it.
    QDirIterator it(dir.filePath(folder), {QString::fromLatin1(store::Database::kFileName)}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      if (QFileInfo(file).dir().dirName() != QLatin1String("DANE")) continue;
      copy.found = true;
      copy.folder = folder;
      copy.database = file;
      copy.integrity = integrityOf(file);
      // The first sound copy wins; otherwise the last checked file stays in copy and the search
      // goes on.
      if (copy.sound()) return copy;
    }
    // A day folder holding no database is still named, so the caller can tell an empty folder from
    // no folder.
    if (copy.folder.isEmpty()) copy.folder = folder;
  }
  return copy;
}

}  // namespace soak
