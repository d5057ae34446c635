#include "link/waits.h"

#include <QCoreApplication>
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
  // The port is asked for the count in slices this long, so posted events
  // are seen, and "Przerwij" even on a silent line.
  constexpr std::int64_t kSliceMs = 10;
  Clock& clock = Clock::current();
  const std::int64_t start = clock.tickMs();
  for (;;) {
    if (interrupted()) return;
    if (pass == WaitPass::Pumped && QCoreApplication::instance()) QCoreApplication::processEvents();
    // "At least", not "exactly": a controller that sends its data right
    // behind the acknowledgement must not make the link sit out the whole
    // time-out.
    const int have = port.available();
    if (have >= expected) return;
    const std::int64_t elapsed = clock.tickMs() - start;
    if (elapsed > limitMs) return;
    const std::int64_t before = clock.tickMs();
    port.waitForBytes(expected, static_cast<int>(std::clamp<std::int64_t>(limitMs - elapsed + 1, 1, kSliceMs)),
                      &ControllerLink::instance().InterruptRequest);
    // A port whose waits take no time on this clock (a real device under a
    // test clock, a line that hung up) must still move the clock, or the
    // loop would never end.
    if (clock.tickMs() == before && port.available() == have) clock.sleepMs(1);
  }
}

}  // namespace kwzlink
