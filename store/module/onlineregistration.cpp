/*
 * Converts logger.Link_1 to and from its byte-swapped form. Enabled with 300 minutes gives 0x812C,
 * swapped to 0x2C81, which is stored as 11393. Unpacking reads low byte 0x81 (flag set) and high
 * byte 0x2C, giving (1<<8)|0x2C = 300.
 */
#include "store/module/onlineregistration.h"

#include <algorithm>

namespace store {

OnlineRegistration unpackLink1(int stored) {
  const unsigned u = static_cast<unsigned>(stored) & 0xFFFFu;
  const unsigned low = u & 0xFFu, high = u >> 8;
  return {(low & 0x80u) != 0, static_cast<int>(((low & 0x7Fu) << 8) | high)};
}

int packLink1(OnlineRegistration setting) {
  const unsigned n = (setting.enabled ? 0x8000u : 0u) | static_cast<unsigned>(std::clamp(setting.minutes, 0, 0x7FFF));
  const unsigned swapped = ((n & 0xFFu) << 8) | (n >> 8);
  // Values above 0x7FFF are returned as negative 16-bit numbers. Disabled with 128 minutes swaps
  // to 0x8000 and is stored as -32768, and unpacking it gives 128 again.
  return swapped > 0x7FFFu ? static_cast<int>(swapped) - 0x10000 : static_cast<int>(swapped);
}

}  // namespace store
