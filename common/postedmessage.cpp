/*
 * Carries (message, wParam, lParam) triples and queued closures across threads as heap-allocated
 * Qt events posted to a receiver's thread. Each sender calls tsan::release on a fully built event
 * just before posting, and each receiver calls tsan::acquire before reading it. MessageReceiver
 * hands messages to a handler; CallReceiver runs the posted closure.
 */
#include "common/postedmessage.h"

#include <QCoreApplication>

#include "common/tsan.h"

PostedMessage::PostedMessage(int message, std::int64_t wParam, std::int64_t lParam)
    : QEvent(eventType()), message(message), wParam(wParam), lParam(lParam) {}

QEvent::Type PostedMessage::eventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

const PostedMessage* PostedMessage::of(const QEvent* e) {
  if (!e || e->type() != eventType()) return nullptr;
  tsan::acquire(e);
  return static_cast<const PostedMessage*>(e);
}

// A null target returns before anything is allocated.
void postMessage(QObject* target, int message, std::int64_t wParam, std::int64_t lParam) {
  if (!target) return;
  auto* m = new PostedMessage(message, wParam, lParam);
  tsan::release(m);
  QCoreApplication::postEvent(target, m);
}

MessageReceiver::MessageReceiver(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {}

// A message is consumed even when no handler is set, so it never reaches QObject::event.
bool MessageReceiver::event(QEvent* e) {
  if (const PostedMessage* m = PostedMessage::of(e)) {
    if (handler_) handler_(*m);
    return true;
  }
  return QObject::event(e);
}

namespace {

class CallEvent final : public QEvent {
 public:
  explicit CallEvent(std::function<void()> work) : QEvent(type()), work(std::move(work)) {}
  static QEvent::Type type() {
    static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
  }
  const std::function<void()> work;
};

}  // namespace

void CallReceiver::post(std::function<void()> work) {
  // Complete before it is posted: nothing of it is written here afterwards.
  auto* e = new CallEvent(std::move(work));
  tsan::release(e);
  QCoreApplication::postEvent(this, e);
}

bool CallReceiver::event(QEvent* e) {
  tsan::acquire(e);
  if (e->type() != CallEvent::type()) return QObject::event(e);
  // An empty function is skipped; the event still counts as handled.
  if (const auto& work = static_cast<CallEvent*>(e)->work) work();
  return true;
}
