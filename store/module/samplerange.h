#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

#include "common/datetime.h"

namespace store {

class Database;
class Dataset;

// A stretch of a process's samples by their time (DataGodz), both ends
// included. Both ends zero: the whole process.
struct SampleRange {
  DateTime from, to;
  bool whole() const { return from.isZero() && to.isZero(); }
  bool inverted() const { return !whole() && to < from; }

  struct Condition {
    QString sql;  // over pro_data's fields, values bound
    QVariantList binds;
  };
  // The ends are taken to the second, as the range is shown and typed: a
  // sample stored with milliseconds within the last second still belongs
  // to it, so a range ending at a sample's second holds that sample.
  Condition condition() const;
};

// Where a stretch of a process ends unless told otherwise: the process's
// end; without one (a process still running, or registered on-line) its
// last sample, so that a stretch taken unchanged still holds the samples;
// its start when there is neither.
DateTime defaultRangeEnd(DateTime start, std::optional<DateTime> end, std::optional<DateTime> lastSample);

// The time of the last sample of a process (the latest DataGodz), nothing
// when it has none.
std::optional<DateTime> lastSampleTime(Database& db, qint64 process);

// Sets a range as the sample table's record filter while it lives and
// switches the filter off when it goes, however the work in between ended.
// A whole range switches any filter off at once.
class ScopedSampleRange {
 public:
  ScopedSampleRange(Dataset& samples, const SampleRange& range);
  ~ScopedSampleRange();
  ScopedSampleRange(const ScopedSampleRange&) = delete;
  ScopedSampleRange& operator=(const ScopedSampleRange&) = delete;

 private:
  Dataset& samples_;
};

}  // namespace store
