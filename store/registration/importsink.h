#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "common/datetime.h"

// What the registration import needs of the process tables. The store's
// implementation works on the SQL tables; keeping the decoding behind this
// seam lets the rules be read and tested apart from the database.
namespace registration {

// A new process header row.
struct ProcessRow {
  int controller = 0;
  DateTime start;
  int program = 0;
  QString productId;
  int sequence = 0;
  int alarmStatus = 0;
  int alarmNumber = 0;
  int bits = 0;
};

// One sample row. The two cycle times are durations; for processes whose
// `Bits` mark the older model they already hold the days:hours:minutes form.
struct SampleRow {
  std::int64_t process = 0;
  DateTime time;
  int cycle = 0;
  int phase = 0;
  double chamber = 0;  // °C, one decimal
  double core = 0;
  int humidity = 0;
  int setChamber = 0;
  int setCore = 0;
  int setHumidity = 0;
  std::int64_t setCycleTimeMs = 0;
  std::int64_t cycleTimeMs = 0;
  int alarmStatus = 0;
  std::optional<int> smoke;  // tenths of °C; only where the row sets it
};

// The newest process of one controller, as kept for the duplicate check.
struct LastProcess {
  std::int64_t process = 0;
  DateTime start;
  QString productId;
  int sequence = 0;
};

struct StoredProcess {
  std::int64_t process = 0;
  DateTime start;
};

// Store failures reach the import as exceptions and end it (its transaction
// is rolled back); a sink returns false only where the row is there already
// (a key violation) or, for an overwrite, where there is no row to replace.
class ImportSink {
 public:
  virtual ~ImportSink() = default;

  virtual std::optional<LastProcess> lastProcess(int controller) = 0;
  // Processes of the controller with this identifier and sequence number, in
  // the order they were stored.
  virtual QList<StoredProcess> storedProcesses(int controller, const QString& productId, int sequence) = 0;
  // The process's sample with the latest time (of several at that time, the
  // one stored last).
  virtual std::optional<SampleRow> newestSample(std::int64_t process) = 0;
  // The process's samples stored at exactly this time.
  virtual QList<SampleRow> samplesAt(std::int64_t process, DateTime time) = 0;

  // Returns the new process number, or nothing when the row cannot be stored.
  virtual std::optional<std::int64_t> createProcess(const ProcessRow& row) = 0;
  virtual bool appendSample(const SampleRow& row) = 0;
  // Replaces row.process's newest sample (as newestSample finds it), keeping
  // its smoke temperature; false when the process has no sample.
  virtual bool overwriteNewestSample(const SampleRow& row) = 0;
  virtual bool setProcessEnd(std::int64_t process, DateTime end) = 0;
};

}  // namespace registration
