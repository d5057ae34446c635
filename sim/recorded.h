#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "common/datetime.h"

// What a simulated controller recorded, in plain terms: the ground truth a
// download and import of its registrations must reproduce. Values are the
// recorded ones (already at the resolution the memory format holds), times
// are the times the format gives each record.
namespace sim {

// A temperature the probe could not measure, in tenths.
constexpr int kMissingTenths = -3000;

struct RecordedSample {
  DateTime time;
  int program = 0;
  int cycle = 0;  // as the operator counts, from 1
  int phase = 0;
  // Tenths of °C. Not measured: kMissingTenths on the ring; on the tdz6000
  // the -32768 its page carries (stored as -3276.8 °C).
  int chamberTenths = 0;
  int coreTenths = 0;
  int humidity = 0;     // %
  int smokeTenths = 0;  // tdz6000 only; 0 elsewhere
  int setChamber = 0;   // whole °C, as the cycle record carries it
  int setCore = 0;
  int setHumidity = 0;
  int setMinutes = 0;      // set duration of the cycle
  int elapsedMinutes = 0;  // elapsed time in the cycle at this sample
  // The event this sample is stored with (1 start, 2 cycle change, 3 end,
  // 4 pause, 5 manual start, 6 manual end, 7 STOP, 8 restart, 9 set values
  // changed, 10 power restored, 12 continued after the buffer was taken,
  // 101.. alarm), 0 for a plain sample. An end sample keeps 3/6 whatever the
  // sample it replaced carried; on the tdz6000 a cycle record's event goes
  // to the sample after it, where the first sample's 1 and an alarm win over
  // it and the pause flag counts only for a sample with no other event.
  int event = 0;
  // False once the controller overwrote it (ring wrap, page reuse) or could
  // not keep it (side buffer overflow while locked).
  bool inMemory = true;
  bool operator==(const RecordedSample&) const = default;
};

struct RecordedEvent {
  DateTime time;  // when it happened, to the minute
  int code = 0;
  int detail = 0;  // pause cause or alarm number
  bool operator==(const RecordedEvent&) const = default;
};

struct RecordedProcess {
  int sequence = 0;
  QString productId;  // eight digits (empty on the tdz6000, whose pages carry none)
  int program = 0;
  DateTime start;      // the time of the process's first cycle record
  int startEvent = 1;  // 1, or 5 for a manual start (tdz6000: always 1)
  int startDetail = 0;
  // The time of the last sample when the process last ended or was stopped
  // (what a complete import keeps as its end), empty while it never did.
  std::optional<DateTime> end;
  // In recording order; several may share a time (event samples take the
  // time of the sample before them), also with one event.
  QList<RecordedSample> samples;
  QList<RecordedEvent> events;  // everything the controller logged for it
};

}  // namespace sim
