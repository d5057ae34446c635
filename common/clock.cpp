/*
 * Keeps one process-wide clock pointer that falls back to a system clock built on first use, and
 * implements the pumped wait, the system clock and the virtual-time test clock. pump runs on the
 * clock it is called on, reading that clock's ticks and sleeping through it. A per-thread counter
 * tracks how many input-deferring pumps are running, which is what inputDeferred reports.
 */
#include "common/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace {

// Atomic so install and current on different threads see a whole pointer; the installed clock is
// not owned and must outlive its installation.
std::atomic<Clock*> g_installed{nullptr};
// A depth rather than a flag, so nested deferring pumps on one thread keep inputDeferred true
// until the outermost ends.
thread_local int t_deferredDepth = 0;

SystemClock& systemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace

Clock& Clock::current() {
  Clock* c = g_installed.load();
  return c ? *c : systemClock();
}

void Clock::install(Clock* clock) { g_installed.store(clock); }

bool Clock::inputDeferred() { return t_deferredDepth > 0; }

void Clock::pump(std::int64_t ms, Input input) {
  const QEventLoop::ProcessEventsFlags flags =
      input == Input::Deferred ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
  // The counter is restored on any exit from pump.
  struct Depth {
    bool counted;
    explicit Depth(bool c) : counted(c) { t_deferredDepth += c ? 1 : 0; }
    ~Depth() { t_deferredDepth -= counted ? 1 : 0; }
  } depth{input == Input::Deferred};
  // The end is fixed once; a 25 ms pump sleeps 10, 10 and then 5 ms.
  const std::int64_t end = tickMs() + ms;
  while (tickMs() < end) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(flags);
    // The minimum keeps the last sleep from overshooting the end; with a TestClock each sleep
    // advances tickMs itself, so the loop finishes without real waiting.
    sleepMs(std::min<std::int64_t>(10, end - tickMs()));
  }
  // A final pass handles events posted during the last sleep and gives a pump of zero or negative
  // ms one pass as well.
  if (QCoreApplication::instance()) QCoreApplication::processEvents(flags);
}

DateTime SystemClock::now() { return DateTime::fromQDateTime(QDateTime::currentDateTime()); }

std::int64_t SystemClock::tickMs() {
  // Started on first call, so ticks count from the first use of the system clock.
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

void SystemClock::sleepMs(std::int64_t ms) {
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

TestClock::TestClock(DateTime start, double realFraction) : start_(start), realFraction_(realFraction) {}

DateTime TestClock::now() {
  QMutexLocker lock(&mutex_);
  return start_.addMs(elapsed_);
}

std::int64_t TestClock::tickMs() {
  QMutexLocker lock(&mutex_);
  return elapsed_;
}

void TestClock::sleepMs(std::int64_t ms) {
  // A non-positive sleep lets other threads run but moves no virtual time.
  if (ms <= 0) {
    QThread::yieldCurrentThread();
    return;
  }
  {
    QMutexLocker lock(&mutex_);
    elapsed_ += ms;
  }
  // Counts sleeps only; advance() moves time without adding to sleptMs.
  slept_ += ms;
  if (realFraction_ > 0) QThread::usleep(static_cast<unsigned long>(static_cast<double>(ms) * realFraction_ * 1000));
  else QThread::yieldCurrentThread();
}

void TestClock::setNow(DateTime now) {
  QMutexLocker lock(&mutex_);
  // Moves the start so now() returns `now` at once, while tickMs keeps counting without a jump.
  start_ = now.addMs(-elapsed_);
}

void TestClock::advance(std::int64_t ms) {
  QMutexLocker lock(&mutex_);
  elapsed_ += ms;
}
