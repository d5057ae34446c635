/*
 * Converts the import's current decoded values into a sample row.
 */
#include "store/registration/importstate.h"

namespace registration {

namespace {
constexpr int kStoreLimitTenths = 10000;
// 2345 tenths become 234.5 °C and 10001 become 0.0. Negative values pass through unchanged.
double stored(int tenths) { return tenths > kStoreLimitTenths ? 0.0 : tenths / 10.0; }
}  // namespace

SampleRow ImportState::sampleRow() const {
  SampleRow r;
  r.process = process;
  r.time = sampleTime;
  r.cycle = cycle;
  r.phase = phase;
  r.chamber = stored(chamberTenths);
  r.core = stored(coreTenths);
  r.humidity = humidity;
  r.setChamber = setChamber;
  r.setCore = setCore;
  r.setHumidity = setHumidity;
  r.setCycleTimeMs = setDurationMs;
  // The page import replaces this with the days:hours:minutes form before storing.
  r.cycleTimeMs = elapsedMs;
  // The event code goes into alarmStatus, which DuplicateLimit compares as the event.
  r.alarmStatus = eventCode;
  return r;
}

}  // namespace registration
