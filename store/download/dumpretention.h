#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "common/datetime.h"

// Old dump files are cleared away at start-up. Only names the download
// writes ("2004-03-17 142506_3_.log") are candidates, and their age is the
// date and time in the name, read as a date: any other "*.log" the folder
// holds (a service log, a trace) is left alone, as is a name whose date is
// no date. A dump whose import is still pending is kept whatever its age,
// since it may be the only copy of its records.
namespace store {

constexpr int kDumpKeepDays = 60;

// The time in a dump file's name; nothing when the name is not a dump
// file's or its date or time does not exist.
std::optional<DateTime> dumpFileTime(const QString& fileName);

struct DumpRetentionResult {
  QStringList deleted;  // file names
  QStringList failed;   // file names that could not be removed
};

// Deletes the dump files of `directory` named before `now` minus `keepDays`.
DumpRetentionResult deleteOldDumps(const QString& directory, DateTime now, int keepDays = kDumpKeepDays);

}  // namespace store
