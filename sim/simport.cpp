/*
 * Implements platform::SerialPort over an in-process Line, so the link code drives the simulated
 * controllers through the same calls it makes on a real port. write hands bytes to the line
 * together with the settings stored by the last successful configure, and reads, counts and
 * discards reach the line only while the port is open. drain and every wait go through
 * Clock::current() and sleep from one line event to the next, so virtual time under a test clock
 * moves only as far as the line needs. open, close, configure and the RTS/RS-485 switches append a
 * text entry to calls_, which tests read back.
 */
#include "sim/simport.h"

#include <cmath>

#include "common/clock.h"

namespace sim {

namespace {

// Gives the word used for the parity in the calls trace; None and any value not listed fall
// through to "none".
const char* parityName(platform::Parity p) {
  switch (p) {
    case platform::Parity::Mark:
      return "mark";
    case platform::Parity::Space:
      return "space";
    case platform::Parity::None:
      break;
  }
  return "none";
}

// Whole milliseconds from now until a line time, at least 1 when it lies ahead.
std::int64_t msUntil(std::int64_t atUs, std::int64_t nowUs) {
  // Rounds up so that a wait never ends before the line time: 1500 µs ahead gives 2 ms and 1 µs
  // ahead gives 1 ms, while a time already reached gives 0.
  if (atUs <= nowUs) return 0;
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(atUs - nowUs) / 1000.0));
}

}  // namespace

SimPort::SimPort(Line& line, QString name)
    : line_(line), name_(name.isEmpty() ? QStringLiteral("sim:") + line.name() : std::move(name)) {}

platform::PortError SimPort::open() {
  calls_.append(QStringLiteral("open"));
  // openError_ is not cleared here, so every open() fails with the preset error until it is set
  // back to None; the attempt is traced either way.
  if (openError_ != platform::PortError::None) return openError_;
  open_ = true;
  return platform::PortError::None;
}

void SimPort::close() {
  calls_.append(QStringLiteral("close"));
  open_ = false;
}

platform::PortError SimPort::configure(int baud, int stopBits, platform::Parity parity) {
  calls_.append(QStringLiteral("configure %1 %2 %3").arg(baud).arg(stopBits).arg(QLatin1String(parityName(parity))));
  // The call is traced before it is checked; a rejected call returns IoError and leaves the
  // earlier settings in force.
  if (baud <= 0 || (stopBits != 1 && stopBits != 2)) return platform::PortError::IoError;
  settings_.baud = baud;
  settings_.stopBits = stopBits;
  settings_.parity = parity;
  settings_.parityKnown = true;
  return platform::PortError::None;
}

bool SimPort::write(const QByteArray& bytes) {
  if (!open_) return false;
  line_.transmit(bytes, settings_);
  return true;
}

bool SimPort::drain() {
  if (!open_) return false;
  Clock& clock = Clock::current();
  // The clock counts milliseconds and the line microseconds, so the tick is scaled by 1000 before
  // the two are compared.
  const std::int64_t wait = msUntil(line_.transmitDoneUs(), clock.tickMs() * 1000);
  if (wait > 0) clock.sleepMs(wait);
  line_.outputPending();  // lets the line catch up with the time slept
  return true;
}

int SimPort::outputPending() { return open_ ? line_.outputPending() : 0; }

int SimPort::available() { return open_ ? line_.available() : 0; }

QByteArray SimPort::read(int maxCount) { return open_ ? line_.take(maxCount) : QByteArray(); }

void SimPort::discardInput() {
  if (open_) line_.discardInput();
}

void SimPort::discardOutput() {
  if (open_) line_.discardOutput();
}

void SimPort::waitUntil(int maxMs, const std::function<bool()>& done) {
  Clock& clock = Clock::current();
  // The end is fixed once from the first tick; a negative maxMs counts as 0, so the loop returns
  // at once without calling done().
  const std::int64_t end = clock.tickMs() + std::max(0, maxMs);
  for (;;) {
    const std::int64_t now = clock.tickMs();
    if (now >= end) return;
    const std::optional<std::int64_t> next = open_ ? line_.nextEventUs() : std::nullopt;
    // Nothing more is coming: the whole wait passes (virtual time moves on
    // under a TestClock, a real clock sleeps).
    const std::int64_t step = next ? std::max<std::int64_t>(1, msUntil(*next, now * 1000)) : end - now;
    clock.sleepMs(std::min(step, end - now));
    // done() is checked only after a sleep, never before the first one.
    if (done()) return;
  }
}

void SimPort::waitForInput(int maxMs) {
  // Only growth past this count ends the wait, so bytes that were already waiting do not.
  const int before = available();
  waitUntil(maxMs, [&] { return available() > before; });
}

bool SimPort::waitForBytes(int count, int maxMs, const std::atomic<bool>* stop) {
  if (available() >= count) return true;
  waitUntil(maxMs, [&] { return available() >= count || (stop && stop->load(std::memory_order_relaxed)); });
  // Checked again so that a stop or a timeout returns false unless the count was reached.
  return available() >= count;
}

void SimPort::setRts(bool on) { calls_.append(on ? QStringLiteral("rts on") : QStringLiteral("rts off")); }

void SimPort::setRs485(bool on) { calls_.append(on ? QStringLiteral("rs485 on") : QStringLiteral("rs485 off")); }

}  // namespace sim
