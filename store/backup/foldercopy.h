#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The backup copy without an external program: the program's folder and
// the data folder copied into a new folder named by the day. Nothing is
// ever overwritten: a name that is taken gets " (2)", " (3)", ...
namespace store::backup {

// `name` when nothing of that name is in `directory`, else the first free
// "name (n)" from n = 2.
QString freeName(const QString& directory, const QString& name);

// True when the backup directory already holds the day's copy: a folder
// named `date`, or a file named `date` with any extension or none (an
// external program's archive).
bool hasCopyOfDay(const QString& backupDir, const QString& date);

struct FolderCopy {
  QString startupDir;
  QString dataDir;  // empty: no database to copy
  QString backupDir;
  QString date;  // "yyyymmdd"
  enum class Part { Program, Data };
  // Told when each part begins and before each file; the windows process
  // their events here.
  std::function<void(Part)> startingPart;
  std::function<void(const QString& file)> copying;
};

struct CopyResult {
  bool ok = false;
  QString target;  // the day's folder; empty when the copy failed
  QStringList errors;
};

// Copies the start-up folder into target/<its name> and the data folder
// into target/<its name> (when it lies inside the start-up folder it is
// copied in its place there), target being backupDir/date or the free name
// next to it. The live database and its -wal, -shm and -journal files are
// never copied as files: the database goes through snapshotDatabase. The
// backup folder is never copied into a copy: when it lies inside the
// start-up or the data folder it is left out whole, and when it is one of
// them the copies in it are left out (see isCopyName), so that no day's
// copy holds the ones before it. Symbolic links are copied as links; pipes,
// sockets and devices are left out. A file that cannot be copied is
// reported and the rest is still copied, but the copy is then removed:
// target gets the day's name only when everything is in it (see
// WorkFolder), and a copy that failed leaves nothing that counts as the
// day's copy.
CopyResult copyProgramAndData(const FolderCopy& job);

}  // namespace store::backup
