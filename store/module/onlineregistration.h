#pragma once

// The on-line registration setting of a controller, kept in logger.Link_1:
// the 16-bit number (enabled x 32768 + minutes) with its two bytes
// exchanged, as the settings window has always stored it. So the stored
// value's low byte carries the flag in bit 7 and minutes bits 8-14 in
// bits 0-6, its high byte minutes bits 0-7.
namespace store {

struct OnlineRegistration {
  bool enabled = false;
  int minutes = 0;  // 0 .. 32767
};

OnlineRegistration unpackLink1(int stored);
// The value to store (a signed 16-bit number); minutes beyond 32767 are cut.
int packLink1(OnlineRegistration setting);

}  // namespace store
