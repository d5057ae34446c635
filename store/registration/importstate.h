#pragma once

#include <QString>
#include <cstdint>

#include "common/datetime.h"
#include "store/registration/duplicatelimit.h"
#include "store/registration/importsink.h"

namespace registration {

// What the import remembers while it walks a ring or a run of pages. It
// lives as long as the program: the pages of one older-model process arrive
// in separate calls and continue from here; each import resets only what it
// must.
struct ImportState {
  std::int64_t process = -1;  // current process number, -1 = none
  DateTime cycleRecordTime;
  DateTime sampleTime;
  std::int64_t elapsedMs = 0;
  std::int64_t intervalMs = 0;
  bool inProcess = false;
  DuplicateLimit limit;  // of the current process
  int eventCode = 0;
  int detail = 0;
  int cycle = 0;
  int phase = 0;
  int program = 0;
  int sequence = 0;
  QString productId;
  int setChamber = 0;
  int setCore = 0;
  int setHumidity = 0;
  std::int64_t setDurationMs = 0;
  bool scaled = false;
  DateTime lastSampleWritten;
  // Latest decoded values, in tenths of °C.
  int chamberTenths = 0;
  int coreTenths = 0;
  int smokeTenths = 0;
  int humidity = 0;

  // The sample row of the current values: temperatures in °C with one
  // decimal (above 1000.0 °C stored as 0), the elapsed time as it stands,
  // no smoke temperature.
  SampleRow sampleRow() const;
};

}  // namespace registration
