/*
 * Converts between a DateTime and the clock's two-digit year fields; reading back adds 2000 and
 * rejects only an out-of-range year itself, leaving the other fields to DateTime::fromParts.
 */
#include "sim/controllerstate.h"

namespace sim {

SimClock SimClock::fromDateTime(const DateTime& dt) {
  SimClock c;
  c.year = dt.year() % 100;
  c.month = dt.month();
  c.day = dt.day();
  c.hour = dt.hour();
  c.minute = dt.minute();
  c.second = dt.second();
  return c;
}

std::optional<DateTime> SimClock::toDateTime() const {
  if (year < 0 || year > 99) return std::nullopt;
  return DateTime::fromParts(2000 + year, month, day, hour, minute, second);
}

}  // namespace sim
