#include "link/waits.h"

#include <algorithm>

#include "common/clock.h"
#include "link/controllerlink.h"

namespace kwzlink {

namespace {
bool interrupted() { return ControllerLink::instance().interrupted(); }
}  // namespace

void PumpDelay(std::int64_t ms) {
  Clock& clock = Clock::current();
  const std::int64_t end = clock.tickMs() + ms;
  for (std::int64_t left = ms; left > 0 && !interrupted(); left = end - clock.tickMs())
    clock.pump(std::min<std::int64_t>(10, left));
}

void LinkSleep(std::int64_t ms) {
  Clock& clock = Clock::current();
  const std::int64_t end = clock.tickMs() + ms;
  for (std::int64_t left = ms; left > 0 && !interrupted(); left = end - clock.tickMs())
    clock.sleepMs(std::min<std::int64_t>(10, left));
}

void WaitCount(platform::SerialPort& port, int expected, std::int64_t limitMs, WaitPass pass) {
  Clock& clock = Clock::current();
  const std::int64_t start = clock.tickMs();
  for (;;) {
    if (interrupted()) return;
    // "At least", not "exactly": a controller that sends its data right
    // behind the acknowledgement, or an answer that arrives whole between
    // two looks, must not make the link sit out the whole time-out.
    const int have = port.available();
    if (have >= expected) return;
    const std::int64_t elapsed = clock.tickMs() - start;
    if (elapsed > limitMs) return;
    if (pass == WaitPass::Sleep20) {
      clock.sleepMs(20);
      continue;
    }
    const std::int64_t before = clock.tickMs();
    port.waitForInput(static_cast<int>(std::clamp<std::int64_t>(limitMs - elapsed + 1, 1, 10)));
    // A port whose waits take no time on this clock (a real device under a
    // test clock) must still move the clock, or the loop would never end.
    if (clock.tickMs() == before && port.available() == have) clock.sleepMs(1);
  }
}

}  // namespace kwzlink
