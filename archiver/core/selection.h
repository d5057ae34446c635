#pragma once

#include <QString>
#include <cstdint>

#include "common/archivesettings.h"
#include "common/datetime.h"

// Which processes a run moves: everything before the threshold date, the
// day after the cut. The cut is today minus the days to keep, pulled back
// to the end of the previous month when the settings round to months.
namespace archiver {

DateTime cutDate(DateTime today, int daysToKeep, bool roundToMonth);
inline DateTime thresholdDate(DateTime cut) { return cut.date().addDays(1); }

// "brevaldm" + earliest "yymmdd" + "_" + cut "yymmdd".
QString archiveFolderName(DateTime earliest, DateTime cut);

// The process table counted along its date order: `count` processes,
// `position` (from 1) of the first process dated on or after the cut (the
// last one when none is), `earliest` the oldest date.
struct ProcessSpan {
  std::int64_t count = 0;
  std::int64_t position = 0;
  DateTime earliest;
};

// Whether a run goes on: processes exist, at least the minimum stays and
// more than the minimum would be archived.
bool worthRunning(const ProcessSpan& span, const ArchiveSettings& settings);

// The process table's span in the database of `databaseDir`; false with
// the reason when the table or its date field cannot be read.
bool readSpan(const QString& databaseDir, const QString& table, const QString& dateField, DateTime cut,
              ProcessSpan* span, QString* error);

}  // namespace archiver
