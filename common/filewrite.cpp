#include "common/filewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace files {

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("Nie można utworzyć pliku %1: %2").arg(path, file.errorString());
    return false;
  }
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = QStringLiteral("Błąd zapisu pliku %1: %2").arg(path, file.errorString());
    file.cancelWriting();
    return false;
  }
  return true;
}

ReadStatus readAll(const QString& path, QByteArray* bytes, QString* error) {
  QFile file(path);
  if (!file.exists()) {
    if (error) *error = QStringLiteral("Brak pliku %1").arg(path);
    return ReadStatus::Missing;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Nie można odczytać pliku %1: %2").arg(path, file.errorString());
    return ReadStatus::Failed;
  }
  *bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("Błąd odczytu pliku %1: %2").arg(path, file.errorString());
    return ReadStatus::Failed;
  }
  return ReadStatus::Ok;
}

}  // namespace files
