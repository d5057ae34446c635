#include "common/filewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <algorithm>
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

ReadStatus readAll(const QString& path, QByteArray* bytes, QString* error, qint64 maxBytes) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return ReadStatus::Failed;
  };
  // Opened without blocking: opening a FIFO for reading would otherwise wait
  // for a writer before anything could be checked.
  int fd;
  do fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int failure = errno;
    if (failure == ENOENT || failure == ENOTDIR) {
      if (error) *error = QStringLiteral("Brak pliku %1").arg(path);
      return ReadStatus::Missing;
    }
    return fail(
        QStringLiteral("Nie można odczytać pliku %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(failure))));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return fail(
        QStringLiteral("Nie można odczytać pliku %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  if (!S_ISREG(st.st_mode)) return fail(QStringLiteral("%1 nie jest zwykłym plikiem").arg(path));
  const auto tooLarge = [&](qint64 size) {
    return fail(QStringLiteral("Plik %1 jest za duży (%2 bajtów, najwyżej %3)").arg(path).arg(size).arg(maxBytes));
  };
  if (st.st_size > maxBytes) return tooLarge(st.st_size);
  // Reading stops one byte past the limit whatever the size said: a file
  // that grows meanwhile, or one whose size means nothing (under /proc), is
  // refused all the same.
  QByteArray out(static_cast<qsizetype>(std::min<qint64>(st.st_size, maxBytes) + 1), Qt::Uninitialized);
  qint64 got = 0;
  for (;;) {
    if (got == out.size()) {
      if (got > maxBytes) return tooLarge(got);
      out.resize(static_cast<qsizetype>(std::min<qint64>(maxBytes + 1, std::max<qint64>(2 * got, 4096))));
    }
    const ssize_t n = ::read(fd, out.data() + got, static_cast<std::size_t>(out.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return fail(QStringLiteral("Błąd odczytu pliku %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (n == 0) break;
    got += n;
  }
  if (got > maxBytes) return tooLarge(got);
  out.resize(static_cast<qsizetype>(got));
  *bytes = out;
  return ReadStatus::Ok;
}

QString saveFailureText(const QString& path, const QString& error) {
  return QStringLiteral("Nie udało się zapisać pliku %1\n%2").arg(path, error);
}

}  // namespace files
