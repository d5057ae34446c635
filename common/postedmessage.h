#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

// A (message, wParam, lParam) triple delivered as a Qt event. Posting is
// thread-safe: worker threads report to windows only through these.
class PostedMessage final : public QEvent {
 public:
  PostedMessage(int message, std::int64_t wParam, std::int64_t lParam);
  static QEvent::Type eventType();
  // The message an event carries, null for any other event. Windows read
  // their messages through this: it also tells ThreadSanitizer that the
  // worker's writes into the message happened before (Qt's queue orders
  // them, in a library the sanitizer does not see into).
  static const PostedMessage* of(const QEvent* e);

  int message;
  std::int64_t wParam;
  std::int64_t lParam;
};

// Queues the message for `target`'s thread; a null target drops it.
void postMessage(QObject* target, int message, std::int64_t wParam = 0, std::int64_t lParam = 0);

// A receiver for code without a window of its own (the command-line tool,
// tests): calls the handler on its thread for every posted message.
class MessageReceiver : public QObject {
 public:
  using Handler = std::function<void(const PostedMessage&)>;
  explicit MessageReceiver(Handler handler, QObject* parent = nullptr);

 protected:
  bool event(QEvent* e) override;

 private:
  Handler handler_;
};

// Runs queued work on the thread of the receiver it is posted to: a worker
// hands work for the windows' thread's objects there (refreshing a table
// they show) instead of touching them itself. Work still queued when the
// receiver goes is dropped with it.
class CallReceiver : public QObject {
 public:
  using QObject::QObject;
  // Thread-safe; `work` runs on this receiver's thread.
  void post(std::function<void()> work);

 protected:
  bool event(QEvent* e) override;
};
