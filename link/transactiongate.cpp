#include "link/transactiongate.h"

#include <QDeadlineTimer>

#include "link/controllerlink.h"

namespace kwzlink {

namespace {
// Short steps, so that "Przerwij" is seen at once.
constexpr int kStepMs = 20;
}  // namespace

ResultCode TransactionGate::enter() {
  const QDeadlineTimer deadline(waitMs.load());
  for (;;) {
    if (mutex_.tryLock(kStepMs)) {
      busy_ = true;
      return rc::Ok;
    }
    if (ControllerLink::instance().interrupted()) return rc::Interrupted;
    if (deadline.hasExpired()) return rc::LinkBusy;
  }
}

void TransactionGate::leave() {
  busy_ = false;
  mutex_.unlock();
}

}  // namespace kwzlink
