#pragma once

#include <QCoreApplication>
#include <QThread>
#include <atomic>

#include "common/clock.h"

namespace controllers::shots {

// Virtual time in which a worker thread can be held at its next wait, so a
// picture shows a download still under way. The windows' thread is never
// held.
class HoldingClock final : public Clock {
 public:
  HoldingClock() : inner_(SystemClock().now()) {}
  DateTime now() override { return inner_.now(); }
  std::int64_t tickMs() override { return inner_.tickMs(); }
  void sleepMs(std::int64_t ms) override {
    while (held.load() && QThread::currentThread() != QCoreApplication::instance()->thread()) QThread::msleep(5);
    inner_.sleepMs(ms);
  }
  std::atomic<bool> held{false};

 private:
  TestClock inner_;
};

}  // namespace controllers::shots
