#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

#include "common/clock.h"
#include "common/postedmessage.h"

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

// Shoots once, when `window` gets the first posted message that `when`
// picks: the window handles it first, and the worker is held meanwhile, so
// the picture shows the transaction still under way.
class ShootOnMessage final : public QObject {
 public:
  using When = std::function<bool(const PostedMessage&)>;
  ShootOnMessage(QObject& window, HoldingClock& clock, When when, std::function<void()> shoot)
      : window_(window), clock_(clock), when_(std::move(when)), shoot_(std::move(shoot)) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (done_ || watched != &window_ || e->type() != PostedMessage::eventType()) return false;
    if (!when_(static_cast<const PostedMessage&>(*e))) return false;
    done_ = true;
    clock_.held = true;
    QCoreApplication::sendEvent(&window_, e);
    shoot_();
    clock_.held = false;
    return true;
  }

 private:
  QObject& window_;
  HoldingClock& clock_;
  When when_;
  std::function<void()> shoot_;
  bool done_ = false;
};

}  // namespace controllers::shots
