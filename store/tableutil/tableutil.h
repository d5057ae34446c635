#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The table utility: verification, rebuild and counter repair of one table
// of a station database, for the main program's database check, the
// technician's TabRepair and `kwz db verify`. It works on a database that
// the data module has let go of, through a connection of its own, and never
// deletes the engine's -wal / -shm files or another program's locks.
namespace store {
class Database;
}

namespace store::tableutil {

// The phases a long run reports, numbered as the progress bars know them.
enum class Phase { Header = 0, Indexes = 1, Data = 2, Rebuild = 8 };
using Progress = std::function<void(Phase phase, int percent)>;

// The verification statuses, numbered as the old table utility did.
enum class Status {
  NoErrors = 0,       // the table is sound
  Complete = 1,       // verified to the end; the problems are listed
  NotCompleted = 2,   // the check broke off on damage: the table must be rebuilt
  RebuildByHand = 3,  // the table's own description is damaged
  CannotRebuild = 4,  // no such table, or the database cannot be read at all
};

struct Verification {
  Status status = Status::NoErrors;
  QStringList problems;  // what was found, Polish with the engine's words
  bool counterBehind = false;  // one of the problems: set right without a rebuild
  bool damaged() const { return status != Status::NoErrors; }
  // Only the counter is wrong: repairCounter mends it, no rebuild needed.
  bool onlyCounter() const { return counterBehind && problems.size() == 1; }
  bool rebuildable() const { return status == Status::Complete || status == Status::NotCompleted; }
};

struct Rebuild {
  bool ok = false;
  QString error;               // why nothing was changed (Polish with the engine's words)
  qint64 rowsCopied = 0;       // rows in the rebuilt table
  qint64 rowsUnreadable = 0;   // rowids on pages that could not be read
  qint64 rowsRefused = 0;      // refused by the keys, kept in `sideTable`
  QString sideTable;           // empty when no row was refused
  bool descriptionRemoved = false;  // the damaged table could not be dropped page by page
  QString warning;                  // done, but something is left to tell
};

// The table's counter (the next automatic key) against its largest key.
struct Counter {
  bool hasCounter = false;  // the table has an automatic key
  qint64 counter = 0;
  qint64 largestKey = 0;
  bool behind() const { return hasCounter && counter < largestKey; }
};

struct Properties {
  int fields = 0;
  int recordSize = 0;  // bytes a record takes at most (texts at their width)
  int indexes = 0;     // the key included
  int validityChecks = 0;  // required fields
  int references = 0;
  int structureVersion = 0;  // changes of the database's structure
  int passwords = 0;
  QString codePage;
  int blockSize = 0;
  QString tableVersion;
};

class TableUtility {
 public:
  // The database file of a data directory (store::Database::kFileName).
  // Nothing is opened, and a missing file is never created.
  explicit TableUtility(const QString& dataDirectory);
  ~TableUtility();
  TableUtility(const TableUtility&) = delete;
  TableUtility& operator=(const TableUtility&) = delete;

  // Empty when the database can be used; otherwise why not (Polish).
  QString openError();
  QStringList tables();

  Verification verify(const QString& table, const Progress& progress = {});
  // Copies every readable row into a fresh table with the program's keys
  // and indexes; rows the keys refuse go to a side table, never away.
  Rebuild rebuild(const QString& table, const Progress& progress = {});
  Counter counter(const QString& table);
  // Sets a counter that is behind to the largest key; returns the counter
  // as read back afterwards.
  Counter repairCounter(const QString& table);
  Properties properties(const QString& table);
  // Gives back the pages of damaged tables whose description was removed
  // (after a rebuild with descriptionRemoved); false with the engine's text
  // in `error` when it could not.
  bool compact(QString* error = nullptr);

  // The name of the side table of refused rows for `table`.
  static QString sideTableName(const QString& table);

 private:
  QString directory_;
  std::unique_ptr<Database> db_;
};

// The Polish text of a verification status as TabRepair shows it.
QString statusText(Status status);

}  // namespace store::tableutil
