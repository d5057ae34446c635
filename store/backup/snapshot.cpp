#include "store/backup/snapshot.h"

#include <QDir>
#include <QFileInfo>

#include "store/engine/database.h"

namespace store::backup {

bool snapshotDatabase(const QString& dataDir, const QString& targetFile, QString* error) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  // Opening a directory without a database would create an empty one.
  if (!QFileInfo(QDir(dataDir).filePath(QString::fromLatin1(Database::kFileName))).isFile())
    return fail(QStringLiteral("Brak pliku bazy danych w katalogu %1").arg(dataDir));
  if (QFileInfo::exists(targetFile)) return fail(QStringLiteral("Plik %1 już istnieje").arg(targetFile));
  try {
    Database source(dataDir);
    // The target is a bound value: no path can change the statement.
    source.exec(QStringLiteral("VACUUM INTO ?"), {targetFile});
  } catch (const StoreError& e) {
    return fail(QStringLiteral("Kopia bazy danych %1: %2").arg(dataDir, e.text()));
  }
  return true;
}

}  // namespace store::backup
