#pragma once

// What one controller's rows in pro_main/pro_data hold, set against what the
// simulated controller recorded: every difference found and counted, each
// one told in a line a developer can act on.
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/datetime.h"
#include "sim/recorded.h"

namespace store {
class Database;
}

namespace soak {

// The fields of a sample row as the comparison sees them: temperatures in
// tenths, durations in ms of the time fields.
enum SampleField {
  kCycle,
  kPhase,
  kChamber,
  kCore,
  kHumidity,
  kSetChamber,
  kSetCore,
  kSetHumidity,
  kSetDuration,
  kElapsed,
  kEvent,
  kSmoke,
  kFieldCount
};

struct SampleValues {
  DateTime time;
  std::array<std::int64_t, kFieldCount> v{};
  bool operator==(const SampleValues&) const = default;
};

struct StoredProcessRow {
  qint64 lp = 0;
  DateTime start;
  QString productId;
  int sequence = 0;
  int program = 0;
  std::optional<DateTime> end;
};

struct StoredSampleRow {
  qint64 lp = 0;
  qint64 process = 0;
  SampleValues values;
};

struct StoredRecords {
  QList<StoredProcessRow> processes;  // by start, then Lp
  QList<StoredSampleRow> samples;     // by time, then Lp
};

// The controller's rows. `paged`: the older model, whose time fields hold
// days:hours:minutes and whose rows carry the smoke temperature.
StoredRecords readStored(store::Database& db, int controller, bool paged);
// A recorded sample as its row must read. `humidityZero`: the type has no
// humidity probe, and whatever its records hold there the rows say 0.
SampleValues expectedRow(const sim::RecordedSample& s, bool paged, bool humidityZero);

struct Truth {
  QList<sim::RecordedProcess> processes;
  // Per process and sample: overwritten by the controller before any
  // download could read it, so it may be missing.
  std::vector<std::vector<bool>> mayBeMissing;
  bool paged = false;
  bool humidityZero = false;
};

struct Counts {
  int processesRecorded = 0;
  int processesStored = 0;
  int processesMissing = 0;
  int processesExtra = 0;  // rows beyond one per recorded process, or matching none
  int headsWrong = 0;      // start, program or product identifier
  int endsWrong = 0;       // KoniecDT
  int samplesRecorded = 0;
  int missing = 0;
  int doubled = 0;
  int differing = 0;
  int unrecorded = 0;  // stored, but recorded by nobody (or surplus at a recorded time)
  int lostUnread = 0;  // the plan's fault, not the import's: overwritten before any download
  bool clean() const {
    return processesMissing + processesExtra + headsWrong + endsWrong + missing + doubled + differing + unrecorded == 0;
  }
  Counts& operator+=(const Counts& o);
};

struct Finding {
  enum class Kind { Missing, Doubled, Differing, Unrecorded, ProcessMissing, ProcessExtra, HeadWrong, EndWrong };
  Kind kind = Kind::Missing;
  DateTime time;                     // of the (first) sample, or the process's start
  int count = 1;                     // samples this line stands for
  std::optional<qint64> row;         // the pro_data row (Lp) that shows it, if any
  std::optional<qint64> processRow;  // the pro_main row (Lp), for what a process row shows
  QString text;
};

QString kindName(Finding::Kind kind);

struct Comparison {
  Counts counts;
  QList<Finding> findings;  // in time order
};

Comparison compare(const Truth& truth, const StoredRecords& stored);

}  // namespace soak
