#pragma once

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QThread>
#include <QWidget>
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
// picks: the window handles it first, the worker is held, and the window's
// later messages (a completion already on its way) wait until the picture
// is taken, so it shows the transaction still under way.
class ShootOnMessage final : public QObject {
 public:
  using When = std::function<bool(const PostedMessage&)>;
  ShootOnMessage(QObject& window, HoldingClock& clock, When when, std::function<void()> shoot)
      : window_(window), clock_(clock), when_(std::move(when)), shoot_(std::move(shoot)) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != &window_ || e->type() != PostedMessage::eventType()) return false;
    const auto& m = static_cast<const PostedMessage&>(*e);
    if (shooting_) {
      later_.append({m.message, m.wParam, m.lParam});
      return true;
    }
    if (done_ || !when_(m)) return false;
    done_ = true;
    shooting_ = true;
    clock_.held = true;
    QCoreApplication::sendEvent(&window_, e);
    // Painted as it stands now: the paints still queued may come after a
    // later state of the window.
    if (auto* w = qobject_cast<QWidget*>(&window_)) w->repaint();
    shoot_();
    clock_.held = false;
    shooting_ = false;
    for (const Held& h : later_) postMessage(&window_, h.message, h.wParam, h.lParam);
    later_.clear();
    return true;
  }

 private:
  struct Held {
    int message;
    std::int64_t wParam;
    std::int64_t lParam;
  };
  QObject& window_;
  HoldingClock& clock_;
  When when_;
  std::function<void()> shoot_;
  bool done_ = false;
  bool shooting_ = false;
  QList<Held> later_;
};

}  // namespace controllers::shots
