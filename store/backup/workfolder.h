#pragma once

#include <QString>

// The folder a day's copy is built in. It is named "yyyymmdd.part" (or
// "yyyymmdd.part (n)") while files go in, which never counts as the day's
// copy, and gets the day's name only once everything is in it: a copy that
// fails, or is cut off by a power cut, never passes for a copy made, and
// the next start makes it again. While it is built it is locked, so that
// what a copy cut off left behind can be told from a copy still under way
// (another program copying into the same folder) and removed.
namespace store::backup {

// Whether `name`, an entry of a backup folder, is a copy made there or one
// being made: a copy of a day ("yyyymmdd", "yyyymmdd (n)"), an outside
// program's archive ("yyyymmdd.zip", ...) or a work folder. Such entries
// are never copied again into a later copy.
bool isCopyName(const QString& name);

class WorkFolder {
 public:
  WorkFolder() = default;
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // Removes what earlier copies cut off left in `backupDir`, then creates
  // and locks a free work folder for `date`. False with the reason in
  // *error.
  bool create(const QString& backupDir, const QString& date, QString* error);
  const QString& path() const { return path_; }

  // Gives the folder the day's name, or the first free "yyyymmdd (n)" when
  // that is taken; the path of the copy, or empty with the reason in *error
  // (the folder is then discarded).
  QString finish(QString* error);
  // Removes the folder and everything in it. False with the reason in
  // *error when something of it stays (it never counts as a copy).
  bool discard(QString* error);

 private:
  void unlock();

  QString backupDir_;
  QString date_;
  QString path_;
  int lock_ = -1;  // a descriptor of the folder, holding its lock
};

}  // namespace store::backup
