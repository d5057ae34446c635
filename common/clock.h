#pragma once

#include <QMutex>
#include <atomic>
#include <cstdint>

#include "common/datetime.h"

// The one place where the suite reads the time and waits. Production uses
// the system clock; tests install a TestClock that fixes the date and lets
// the link's waits pass without sleeping for real.
class Clock {
 public:
  virtual ~Clock() = default;

  virtual DateTime now() = 0;                 // local wall time
  virtual std::int64_t tickMs() = 0;          // monotonic milliseconds
  virtual void sleepMs(std::int64_t ms) = 0;  // blocks the calling thread

  // Waits `ms` in 10 ms steps while the calling thread's posted events are
  // processed, so a window stays responsive during a link or logging pause.
  // Without user input, a click or a key waits until after the pause (for a
  // pause in the middle of a step that a window opened by the click would
  // otherwise hold up).
  enum class Input { Processed, Deferred };
  void pump(std::int64_t ms, Input input = Input::Processed);
  // A pump without user input runs on the calling thread (whatever stands
  // in for a person's click waits for its end, as the click would).
  static bool inputDeferred();

  // The process-wide clock; install(nullptr) restores the system clock.
  static Clock& current();
  static void install(Clock* clock);
};

class SystemClock final : public Clock {
 public:
  DateTime now() override;
  std::int64_t tickMs() override;
  void sleepMs(std::int64_t ms) override;
};

// Virtual time: now() starts at the date given and moves only by sleeps and
// advance(). `realFraction` (default 0) makes each sleep also take that part
// of real time, for tests where another thread must get to run.
class TestClock final : public Clock {
 public:
  explicit TestClock(DateTime start = DateTime::fromParts(2026, 1, 1).value(), double realFraction = 0.0);

  DateTime now() override;
  std::int64_t tickMs() override;
  void sleepMs(std::int64_t ms) override;

  void setNow(DateTime now);
  void advance(std::int64_t ms);
  std::int64_t sleptMs() const { return slept_.load(); }

 private:
  QMutex mutex_;
  DateTime start_;
  std::int64_t elapsed_ = 0;
  std::atomic<std::int64_t> slept_{0};
  double realFraction_;
};

// Installs a clock for the lifetime of a scope (tests).
class ScopedClock {
 public:
  explicit ScopedClock(Clock* clock) { Clock::install(clock); }
  ~ScopedClock() { Clock::install(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};
