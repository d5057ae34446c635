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

// Whether a count wait processes the calling thread's posted events while
// it waits (the tdz6000 framing always has) or not.
enum class WaitPass { Quiet, Pumped };

// Waits on the port until at least `expected` unread bytes are there,
// `limitMs` has passed, or InterruptRequest is set; it ends the moment the
// count is in. Ending without the count is no error by itself: the read
// that follows fails and gives the step's code.
void WaitCount(platform::SerialPort& port, int expected, std::int64_t limitMs, WaitPass pass = WaitPass::Quiet);

}  // namespace kwzlink
