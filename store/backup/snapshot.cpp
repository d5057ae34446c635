#include "store/backup/snapshot.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "store/engine/database.h"

namespace store::backup {

namespace {

// Closes a handle however the copy ends.
struct Handle {
  sqlite3* db = nullptr;
  ~Handle() { sqlite3_close_v2(db); }
  QString message() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("brak pamięci"); }
};

}  // namespace

bool snapshotDatabase(const QString& dataDir, const QString& targetFile, QString* error) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  const QString sourceFile = QDir(dataDir).filePath(QString::fromLatin1(Database::kFileName));
  // Opening a directory without a database would create an empty one.
  if (!QFileInfo(sourceFile).isFile()) return fail(QStringLiteral("Brak pliku bazy danych w katalogu %1").arg(dataDir));
  if (QFileInfo::exists(targetFile)) return fail(QStringLiteral("Plik %1 już istnieje").arg(targetFile));
  // The engine's online backup copies the pages of one read transaction: a
  // consistent picture even while another connection writes, and with what
  // is committed in the write-ahead log, which a file copy would miss.
  Handle source, target;
  if (sqlite3_open_v2(QFile::encodeName(sourceFile).constData(), &source.db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK)
    return fail(QStringLiteral("Kopia bazy danych %1: %2").arg(dataDir, source.message()));
  sqlite3_busy_timeout(source.db, 5000);
  if (sqlite3_open_v2(QFile::encodeName(targetFile).constData(), &target.db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr) != SQLITE_OK) {
    const QString why = target.message();
    QFile::remove(targetFile);
    return fail(QStringLiteral("Kopia bazy danych %1: %2").arg(targetFile, why));
  }
  sqlite3_backup* backup = sqlite3_backup_init(target.db, "main", source.db, "main");
  int rc = SQLITE_ERROR;
  QString why;
  if (!backup) {
    why = target.message();
  } else {
    // A writer holding its lock longer than ten seconds fails the copy
    // rather than hanging it.
    for (int waits = 0;; ++waits) {
      rc = sqlite3_backup_step(backup, -1);
      if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waits >= 500) break;
      sqlite3_sleep(20);
    }
    if (sqlite3_backup_finish(backup) != SQLITE_OK && rc == SQLITE_DONE) rc = SQLITE_ERROR;
    if (rc != SQLITE_DONE) why = target.message();
  }
  if (rc != SQLITE_DONE) {
    sqlite3_close_v2(target.db);
    target.db = nullptr;
    QFile::remove(targetFile);
    QFile::remove(targetFile + QStringLiteral("-journal"));
    return fail(QStringLiteral("Kopia bazy danych %1: %2").arg(dataDir, why));
  }
  return true;
}

}  // namespace store::backup
