#pragma once

#include <cstdint>

#include "platform/serialport.h"

// The waits of the link. All of them go through Clock (so tests run them in
// virtual time) and all of them end at once when InterruptRequest is set.
namespace kwzlink {

// Waits `ms` in 10 ms steps while the calling thread's posted events are
// processed.
void PumpDelay(std::int64_t ms);
// Waits `ms` without processing events.
void LinkSleep(std::int64_t ms);

// How a count wait passes its time: the memory protocol watches the line
// continuously, the block protocol looks every 20 ms.
enum class WaitPass { Poll, Sleep20 };

// Waits until at least `expected` unread bytes are there, `limitMs` has
// passed, or InterruptRequest is set. Ending without the count is no error
// by itself: the read that follows fails and gives the step's code.
void WaitCount(platform::SerialPort& port, int expected, std::int64_t limitMs, WaitPass pass);

}  // namespace kwzlink
