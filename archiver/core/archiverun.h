#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "common/archivesettings.h"
#include "common/datetime.h"

// The archiving run: the program's files and the data directory copied
// into a new archive folder, the rows that stay removed from the archive's
// copy, and only then, table by table, the rows that went removed from the
// working database.
//
// The archive is built under "<name>.part" and gets its name only once
// every table of it has been checked against the working database (rows
// and a checksum of their contents). The working database loses a row only
// when an identical row is in a finished archive, each table in one
// transaction that checks the counts and checksums again; a run cut off
// anywhere leaves either no archive (and an untouched working database) or
// a finished archive and a note ("arch_run.pending" in the database
// directory) from which the next run finishes the trimming first.
namespace archiver {

// Steps, as the check list names them, 1-7.
const QStringList& stepNames();
constexpr int kSteps = 7;

struct TableCount {
  QString table;
  std::int64_t archived = 0;   // rows in the archive
  std::int64_t removed = 0;    // rows removed from the working database
  std::int64_t remaining = 0;  // rows left in the working database
};

struct RunResult {
  bool ok = false;      // everything done, no error
  QString archivePath;  // the finished archive, empty when none was made
  QStringList errors;   // report lines of the failures
  QList<TableCount> counts;
  QString report;             // the text appended to "arch_log.Log"
  bool reportFailed = false;  // the report could not be written
};

// Told of progress on the run's thread: message 1025 (wParam the step's
// item count - 1, lParam the item) and 1026 (wParam the finished step).
using ProgressFn = std::function<void(int message, std::int64_t wParam, std::int64_t lParam)>;

struct RunJob {
  ArchiveSettings settings;
  QString folderName;  // "brevaldm..."
  DateTime threshold;  // rows dated before it go to the archive
  ProgressFn progress;
};

// Finishes what a run cut off left: the trimming of a finished archive's
// rows out of the working database, and half-built archive folders. Done
// at the start of every run and before the selection is counted. False
// with the reasons in *errors when the pending trimming failed.
bool finishPending(const ArchiveSettings& settings, QStringList* errors);

// The whole run (steps 1-7), on the calling thread. Never throws.
RunResult runArchive(const RunJob& job);

// The name of the note of a trimming still to do, in the database directory.
constexpr const char* kPendingFile = "arch_run.pending";
// The report, in the program directory.
constexpr const char* kReportFile = "arch_log.Log";

}  // namespace archiver
