#include "common/postedmessage.h"

#include <QCoreApplication>

PostedMessage::PostedMessage(int message, std::int64_t wParam, std::int64_t lParam)
    : QEvent(eventType()), message(message), wParam(wParam), lParam(lParam) {}

QEvent::Type PostedMessage::eventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void postMessage(QObject* target, int message, std::int64_t wParam, std::int64_t lParam) {
  if (target) QCoreApplication::postEvent(target, new PostedMessage(message, wParam, lParam));
}

MessageReceiver::MessageReceiver(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {}

bool MessageReceiver::event(QEvent* e) {
  if (e->type() == PostedMessage::eventType()) {
    if (handler_) handler_(*static_cast<PostedMessage*>(e));
    return true;
  }
  return QObject::event(e);
}
