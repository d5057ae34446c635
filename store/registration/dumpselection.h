#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "common/datetime.h"

// Which dump files a re-import of registrations over a time range takes:
// those whose names carry a time within the range and, when one controller
// is chosen, that controller's number.
namespace registration {

// A list longer than this is refused as a whole: a range that wide is a
// slip, and going through it would hold the station for hours.
constexpr int kVerificationFileLimit = 10000;

struct DumpSelection {
  DateTime from;  // both ends belong to the range
  DateTime to;
  std::optional<int> controller;       // nothing: every controller
  int limit = kVerificationFileLimit;  // the most names taken; 0 takes all
};

// The names of `names` that the selection takes, in their order, at most
// `limit` of them. A name without a controller number (or with a negative
// one) is never taken; a name whose time cannot be read counts as time 0,
// the start of the calendar, and so lies outside any range of dates chosen.
QStringList selectDumpFiles(const QStringList& names, const DumpSelection& selection);

// The names of the dump files in `directory` ("*.log"), sorted by name:
// the names begin with the time, so a controller's older registrations go
// in before its newer ones.
QStringList dumpFilesIn(const QString& directory);

}  // namespace registration
