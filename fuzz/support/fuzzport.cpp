/*
 * Stands in for a serial port whose controller the fuzzer plays. Writes gather until the plan
 * calls them a whole request; the answer is then silence, raw bytes, or the plan's reply cut or
 * lengthened, split into bytes ready now and a rest due later on the virtual clock. Reading,
 * counting and discarding first take in the late parts that are due; waiting moves the clock on
 * rather than blocking.
 */
#include "fuzz/support/fuzzport.h"

#include <algorithm>

#include "common/clock.h"

namespace fuzzing {

namespace {
constexpr int kMaxRawAnswer = 5000;  // beyond the longest answer (4103 bytes)
constexpr int kMaxLateMs = 20000;
}  // namespace

FuzzPort::FuzzPort(FuzzedDataProvider& fdp, AnswerPlan plan) : fdp_(fdp), plan_(std::move(plan)) {}

platform::PortError FuzzPort::open() {
  // Mostly a port that opens; now and then one that fails as a device can.
  const auto e = fdp_.ConsumeIntegralInRange<int>(0, 15);
  // Values 1 to 4 come back as port errors; 0 and 5 to 15, twelve of sixteen, open.
  if (e <= 4 && e != 0) return static_cast<platform::PortError>(e);
  open_ = true;
  return platform::PortError::None;
}

platform::PortError FuzzPort::configure(int baud, int, platform::Parity parity) {
  baud_ = baud;
  parity_ = parity;
  return platform::PortError::None;
}

bool FuzzPort::write(const QByteArray& bytes) {
  // Writing before open is refused.
  if (!open_) return false;
  written_ += bytes;
  if (plan_.complete(written_, parity_)) {
    // Copied before clearing so the next request starts from nothing.
    const QByteArray request = written_;
    written_.clear();
    answer(request);
  }
  return true;
}

void FuzzPort::answer(const QByteArray& request) {
  QByteArray reply;
  // Values 2 and 3 both use the plan, so half the answers start well formed.
  switch (fdp_.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:  // silence
      return;
    case 1:
      reply = QByteArray::fromStdString(fdp_.ConsumeBytesAsString(fdp_.ConsumeIntegralInRange<int>(0, kMaxRawAnswer)));
      break;
    default: {
      reply = plan_.wellFormed(request, fdp_);
      // Damage: cut it short, or let trailing bytes follow.
      if (fdp_.ConsumeBool()) reply.truncate(fdp_.ConsumeIntegralInRange<int>(0, static_cast<int>(reply.size())));
      if (fdp_.ConsumeBool())
        reply += QByteArray::fromStdString(fdp_.ConsumeBytesAsString(fdp_.ConsumeIntegralInRange<int>(0, 16)));
      break;
    }
  }
  // A 10-byte reply split at 4 gives 4 bytes now and 6 due 0 to 20000 ms later.
  const int now = fdp_.ConsumeIntegralInRange<int>(0, static_cast<int>(reply.size()));
  input_ += reply.left(now);
  if (now < reply.size())
    late_.append({Clock::current().tickMs() + fdp_.ConsumeIntegralInRange<int>(0, kMaxLateMs), reply.mid(now)});
}

void FuzzPort::deliverDue() {
  const std::int64_t now = Clock::current().tickMs();
  // Due parts join the input in the list's order, not by due time.
  for (auto it = late_.begin(); it != late_.end();) {
    if (it->dueMs <= now) {
      input_ += it->bytes;
      it = late_.erase(it);
    } else {
      ++it;
    }
  }
}

int FuzzPort::available() {
  deliverDue();
  return static_cast<int>(input_.size());
}

QByteArray FuzzPort::read(int maxCount) {
  deliverDue();
  const QByteArray out = input_.left(std::max(0, maxCount));
  input_.remove(0, out.size());
  return out;
}

void FuzzPort::discardInput() {
  deliverDue();
  input_.clear();
}

void FuzzPort::waitForInput(int maxMs) {
  // Virtual time: sleep until the next late part is due, or the whole wait.
  Clock& clock = Clock::current();
  // At least 1 ms, so the clock always moves on.
  std::int64_t wait = std::max(1, maxMs);
  // A 500 ms wait with a part due in 120 ms sleeps 120 ms.
  for (const Late& l : late_) wait = std::min(wait, std::max<std::int64_t>(1, l.dueMs - clock.tickMs()));
  clock.sleepMs(wait);
  deliverDue();
}

}  // namespace fuzzing
