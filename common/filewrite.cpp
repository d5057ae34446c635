#include "common/filewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace files {

namespace {

QMutex observerMutex;
std::function<void(const QString&)> syncObserver;

void tellSynced(const QString& path) {
  std::function<void(const QString&)> observer;
  {
    QMutexLocker lock(&observerMutex);
    observer = syncObserver;
  }
  if (observer) observer(path);
}

// fsync of whatever `path` names; a directory can only be synced through a
// descriptor opened for reading, which serves a file as well.
bool syncPath(const QString& path, int extraFlags, QString* error) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | extraFlags);
  int failure = fd < 0 ? errno : 0;
  if (fd >= 0) {
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    if (r != 0) failure = errno;
  }
  const bool ok = failure == 0;
  if (!ok && error)
    *error =
        QStringLiteral("Nie można zapisać na dysk %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(failure)));
  if (fd >= 0) ::close(fd);
  if (ok) tellSynced(path);
  return ok;
}

}  // namespace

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

bool writeWholeSynced(const QString& path, const QByteArray& bytes, QString* error) {
  // The temporary file is synced before its rename already; syncing the
  // file again under its name reports an error that step would keep quiet.
  return writeWhole(path, bytes, error) && syncFile(path, error) &&
         syncDirectory(QFileInfo(path).absolutePath(), error);
}

bool syncFile(const QString& path, QString* error) { return syncPath(path, 0, error); }

bool syncDirectory(const QString& directory, QString* error) { return syncPath(directory, O_DIRECTORY, error); }

void setSyncObserver(std::function<void(const QString& path)> observer) {
  QMutexLocker lock(&observerMutex);
  syncObserver = std::move(observer);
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
