#include "store/backup/workfolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "store/backup/foldercopy.h"
#include "store/backup/fspath.h"

namespace store::backup {

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 1000;
constexpr qsizetype kDateLength = 8;  // "yyyymmdd"
constexpr QStringView kWorkSuffix = u".part";

bool startsWithDate(QStringView name) {
  if (name.size() < kDateLength) return false;
  for (qsizetype i = 0; i < kDateLength; ++i)
    if (name[i] < u'0' || name[i] > u'9') return false;
  return true;
}

// " (n)", what freeName adds to a name that is taken.
bool isCount(QStringView s) {
  if (s.size() < 4 || !s.startsWith(u" (") || !s.endsWith(u')')) return false;
  for (const QChar c : s.mid(2, s.size() - 3))
    if (c < u'0' || c > u'9') return false;
  return true;
}

// "yyyymmdd.part", "yyyymmdd.part (n)"
bool isWorkName(QStringView name) {
  if (!startsWithDate(name) || !name.mid(kDateLength).startsWith(kWorkSuffix)) return false;
  const QStringView rest = name.mid(kDateLength + kWorkSuffix.size());
  return rest.isEmpty() || isCount(rest);
}

QString systemError(const QString& path, int code) {
  return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::generic_category().message(code)));
}

int openFolder(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

// Work folders whose lock nobody holds are what copies cut off left: the
// lock goes with the program that held it, also when the power goes.
void removeLeftovers(const fs::path& backupDir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(backupDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (isWorkName(fromPath(it->path().filename())) && it->is_directory(ignored) && !it->is_symlink(ignored))
      found.push_back(it->path());
  }
  for (const fs::path& path : found) {
    const int fd = openFolder(path);
    if (fd < 0) continue;
    // A file system without such locks tells nothing: the folder stays.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove_all(path, ec);
    ::close(fd);
  }
}

bool sameFolder(const fs::path& path, int fd) {
  struct stat byPath {};
  struct stat byFd {};
  return ::stat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
         byPath.st_ino == byFd.st_ino;
}

// Renames `from` to `to` unless `to` exists; errno tells why not.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Some network file systems cannot refuse: the name was seen free just
  // before, and rename(2) never replaces a folder that holds anything.
  if (errno == EINVAL || errno == ENOSYS) return ::rename(from.c_str(), to.c_str()) == 0;
  return false;
}

}  // namespace

bool isCopyName(const QString& name) {
  if (!startsWithDate(name)) return false;
  const QStringView rest = QStringView(name).mid(kDateLength);
  return rest.isEmpty() || rest.startsWith(u'.') || isCount(rest);
}

WorkFolder::~WorkFolder() { unlock(); }

void WorkFolder::unlock() {
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

bool WorkFolder::create(const QString& backupDir, const QString& date, QString* error) {
  backupDir_ = backupDir;
  date_ = date;
  removeLeftovers(toPath(backupDir));
  const QString name = date + kWorkSuffix.toString();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const QString path = QDir(backupDir).filePath(freeName(backupDir, name));
    const fs::path p = toPath(path);
    std::error_code ec;
    if (!fs::create_directory(p, ec)) {
      if (!ec) continue;  // taken meanwhile
      *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(ec.message()));
      return false;
    }
    const int fd = openFolder(p);
    if (fd < 0) continue;
    // Busy: another copy's clean-up found it before it was locked here and
    // removes it. (Any other failure: a file system without such locks; the
    // copy is made all the same.)
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      continue;
    }
    if (!sameFolder(p, fd)) {  // removed by such a clean-up before it was locked
      ::close(fd);
      continue;
    }
    path_ = path;
    lock_ = fd;
    return true;
  }
  *error = QStringLiteral("Brak wolnej nazwy dla %1 w %2").arg(name, backupDir);
  return false;
}

QString WorkFolder::finish(QString* error) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const QString target = QDir(backupDir_).filePath(freeName(backupDir_, date_));
    if (renameNoReplace(toPath(path_), toPath(target))) {
      path_.clear();
      unlock();
      return target;
    }
    const int why = errno;
    if (why == EEXIST || why == ENOTEMPTY || why == ENOTDIR) continue;  // the name was taken meanwhile
    *error = systemError(target, why);
    return {};
  }
  *error = QStringLiteral("Brak wolnej nazwy dla %1 w %2").arg(date_, backupDir_);
  return {};
}

bool WorkFolder::discard(QString* error) {
  if (path_.isEmpty()) return true;
  std::error_code ec;
  fs::remove_all(toPath(path_), ec);
  if (ec) {
    *error = QStringLiteral("%1: %2").arg(path_, QString::fromLocal8Bit(ec.message()));
    return false;
  }
  path_.clear();
  unlock();
  return true;
}

}  // namespace store::backup
