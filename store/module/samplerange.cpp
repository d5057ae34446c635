#include "store/module/samplerange.h"

#include "store/engine/database.h"
#include "store/engine/dataset.h"
#include "store/engine/sqlvalue.h"

namespace store {

namespace {
DateTime wholeSecond(DateTime t) { return t.addMs(-(t.ms() % 1000)); }
}  // namespace

SampleRange::Condition SampleRange::condition() const {
  return {QStringLiteral("\"DataGodz\" >= ? AND \"DataGodz\" < ?"),
          {sqlvalue::timestampText(wholeSecond(from)), sqlvalue::timestampText(wholeSecond(to).addMs(1000))}};
}

DateTime defaultRangeEnd(DateTime start, std::optional<DateTime> end, std::optional<DateTime> lastSample) {
  if (end && !end->isZero()) return *end;
  if (lastSample && *lastSample > start) return *lastSample;
  return start;
}

std::optional<DateTime> lastSampleTime(Database& db, qint64 process) {
  const QVariant v =
      db.scalar(QStringLiteral("SELECT MAX(\"DataGodz\") FROM \"pro_data\" WHERE \"Lp_main\" = ?"), {process});
  return sqlvalue::timestamp(v);
}

ScopedSampleRange::ScopedSampleRange(Dataset& samples, const SampleRange& range) : samples_(samples) {
  if (range.whole()) {
    // The whole process: a filter left on from before would hide samples.
    if (samples_.filtered()) samples_.setFiltered(false);
    return;
  }
  const SampleRange::Condition c = range.condition();
  samples_.setFilterCondition(c.sql, c.binds);
  try {
    samples_.setFiltered(true);
  } catch (...) {
    // The flag is set before the rows are read again: off with it before
    // the failure goes on, since no destructor will run.
    try {
      samples_.setFiltered(false);
    } catch (...) {
    }
    throw;
  }
}

ScopedSampleRange::~ScopedSampleRange() {
  // setFiltered clears the flag before it reads the rows again, so a read
  // that fails here still leaves the filter off.
  try {
    samples_.setFiltered(false);
  } catch (...) {
  }
}

}  // namespace store
