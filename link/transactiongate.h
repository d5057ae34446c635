#pragma once

#include <QMutex>
#include <atomic>

#include "link/resultcode.h"

// One controller transaction at a time on the whole link. A worker enters
// the gate for its whole command: the link's shared blocks (the shared
// buffer, the type text, the current-state record, the protocol and port of
// the transaction) hold one command's data at a time, and a line carries
// one exchange at a time. A second worker waits a bounded time and is then
// refused, never interleaved with the first.
namespace kwzlink {

class TransactionGate {
 public:
  // How long a worker waits for the gate before it gives up (LinkBusy).
  static constexpr int kDefaultWaitMs = 10000;
  std::atomic<int> waitMs{kDefaultWaitMs};

  // Waits for the gate on the worker's thread; "Przerwij" ends the wait
  // (Interrupted), so does the end of waitMs (LinkBusy). Ok when entered:
  // the same thread must leave().
  ResultCode enter();
  void leave();
  // A transaction is under way (for a window deciding whether to start one).
  bool busy() const { return busy_.load(); }

 private:
  QMutex mutex_;
  std::atomic<bool> busy_{false};
};

}  // namespace kwzlink
