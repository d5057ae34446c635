/*
 * Default waitForBytes: one bounded waitForInput, then a recount; the stop flag goes unread.
 */
#include "platform/serialport.h"

namespace platform {

bool SerialPort::waitForBytes(int count, int maxMs, const std::atomic<bool>*) {
  if (available() >= count) return true;
  waitForInput(maxMs);
  return available() >= count;
}

}  // namespace platform
