#include "store/backup/foldercopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <set>
#include <system_error>

#include "store/backup/fspath.h"
#include "store/backup/snapshot.h"
#include "store/backup/workfolder.h"
#include "store/engine/database.h"

namespace store::backup {

namespace fs = std::filesystem;

namespace {

// The path with links and dots resolved as far as it exists, so that two
// spellings of one folder compare equal.
fs::path canonical(const QString& s) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(toPath(QDir(s).absolutePath()), ec);
  return ec ? toPath(QDir::cleanPath(QDir(s).absolutePath())) : p;
}

// True when `inner` is `outer` or lies below it.
bool within(const fs::path& inner, const fs::path& outer) {
  const fs::path rel = inner.lexically_relative(outer);
  return !rel.empty() && *rel.begin() != "..";
}

class TreeCopier {
 public:
  // `excluded` are left out with all they hold; of `backup`'s own entries
  // the copies are left out, wherever it lies.
  TreeCopier(std::set<fs::path> excluded, fs::path backup, const FolderCopy& job, QStringList& errors)
      : excluded_(std::move(excluded)), backup_(std::move(backup)), job_(job), errors_(errors) {}

  bool skips(const fs::path& path) const {
    return excluded_.count(path) || (path.parent_path() == backup_ && isCopyName(fromPath(path.filename())));
  }

  // Whether copying `root` reaches `path`: it lies below it, and nothing on
  // the way there is left out.
  bool reaches(const fs::path& root, const fs::path& path) const {
    if (!within(path, root)) return false;
    fs::path at = root;
    for (const fs::path& part : path.lexically_relative(root)) {
      if (part == ".") break;
      at /= part;
      if (skips(at)) return false;
    }
    return true;
  }

  // `from` is canonical; the paths below it are made by appending names
  // and never by following a link, so they stay canonical.
  void copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return fail(to, ec);
    fs::directory_iterator it(from, ec);
    if (ec) return fail(from, ec);
    while (it != fs::directory_iterator()) {
      copyEntry(*it, to);
      it.increment(ec);
      if (ec) return fail(from, ec);
    }
  }

  void copyEntry(const fs::directory_entry& entry, const fs::path& to) {
    const fs::path source = entry.path();
    if (skips(source)) return;
    const fs::path target = to / source.filename();
    std::error_code ec;
    const fs::file_status status = entry.symlink_status(ec);
    if (ec) return fail(source, ec);
    if (job_.copying) job_.copying(fromPath(source));
    if (fs::is_symlink(status)) {
      fs::copy_symlink(source, target, ec);
    } else if (fs::is_directory(status)) {
      copy(source, target);
    } else if (fs::is_regular_file(status)) {
      // The target folder is new: nothing there to overwrite.
      if (fs::copy_file(source, target, fs::copy_options::none, ec)) {
        std::error_code ignored;
        fs::last_write_time(target, fs::last_write_time(source, ignored), ignored);
      }
    }
    // Pipes, sockets and devices are no data: reading a pipe could block
    // for ever.
    if (ec) fail(source, ec);
  }

 private:
  void fail(const fs::path& path, const std::error_code& ec) {
    errors_.append(QStringLiteral("%1: %2").arg(fromPath(path), QString::fromLocal8Bit(ec.message())));
  }

  std::set<fs::path> excluded_;
  fs::path backup_;
  const FolderCopy& job_;
  QStringList& errors_;
};

QString folderName(const fs::path& p, const char* fallback) {
  const QString name = fromPath(p.filename());
  return name.isEmpty() ? QString::fromLatin1(fallback) : name;
}

}  // namespace

QString freeName(const QString& directory, const QString& name) {
  const QDir dir(directory);
  auto taken = [&dir](const QString& candidate) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(toPath(dir.filePath(candidate)), ec));
  };
  if (!taken(name)) return name;
  for (int n = 2;; ++n) {
    const QString candidate = QStringLiteral("%1 (%2)").arg(name).arg(n);
    if (!taken(candidate)) return candidate;
  }
}

bool hasCopyOfDay(const QString& backupDir, const QString& date) {
  if (backupDir.trimmed().isEmpty()) return false;  // not the current directory
  const QDir dir(backupDir);
  const QFileInfo folder(dir.filePath(date));
  if (folder.isDir()) return true;
  for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (f.fileName() == date || f.fileName().startsWith(date + QLatin1Char('.'))) return true;
  }
  return false;
}

CopyResult copyProgramAndData(const FolderCopy& job) {
  CopyResult result;
  if (job.backupDir.trimmed().isEmpty()) {
    result.errors.append(QStringLiteral("Nie podano katalogu kopii bezpieczeństwa"));
    return result;
  }
  std::error_code ec;
  fs::create_directories(toPath(job.backupDir), ec);
  if (ec) {
    result.errors.append(QStringLiteral("%1: %2").arg(job.backupDir, QString::fromLocal8Bit(ec.message())));
    return result;
  }
  WorkFolder work;
  QString error;
  if (!work.create(job.backupDir, job.date, &error)) {
    result.errors.append(error);
    return result;
  }

  const fs::path startup = canonical(job.startupDir);
  const fs::path backup = canonical(job.backupDir);
  fs::path data;
  if (!job.dataDir.isEmpty()) data = canonical(job.dataDir);
  std::set<fs::path> excluded{canonical(work.path())};
  // A backup folder inside the folders copied stays out of the copy whole;
  // when it is one of them, only the copies in it stay out.
  if (backup != startup && backup != data) excluded.insert(backup);
  if (!data.empty()) {
    const fs::path live = data / Database::kFileName;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) excluded.insert(fs::path(live.native() + suffix));
  }

  TreeCopier copier(excluded, backup, job, result.errors);
  if (job.startingPart) job.startingPart(FolderCopy::Part::Program);
  const fs::path programCopy =
      toPath(QDir(work.path()).filePath(freeName(work.path(), folderName(startup, "program"))));
  copier.copy(startup, programCopy);

  if (!data.empty()) {
    if (job.startingPart) job.startingPart(FolderCopy::Part::Data);
    fs::path dataCopy;
    if (copier.reaches(startup, data)) {
      // Already copied with the program's folder, in its place there.
      dataCopy = programCopy / data.lexically_relative(startup);
      fs::create_directories(dataCopy, ec);
    } else {
      dataCopy = toPath(QDir(work.path()).filePath(freeName(work.path(), folderName(data, "dane"))));
      copier.copy(data, dataCopy);
    }
    if (!snapshotDatabase(fromPath(data), fromPath(dataCopy / Database::kFileName), &error))
      result.errors.append(error);
  }

  // Only a whole copy takes the day's name; the rest of a failed one goes,
  // so that the day has no copy and the next start makes it.
  if (result.errors.isEmpty()) {
    result.target = work.finish(&error);
    if (result.target.isEmpty()) result.errors.append(error);
  }
  if (!result.errors.isEmpty() && !work.discard(&error)) result.errors.append(error);
  result.ok = result.errors.isEmpty();
  return result;
}

}  // namespace store::backup
