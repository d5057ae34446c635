/*
 * Implements the power cut. CutSink calls PowerCut::operation() before forwarding each ImportSink
 * call to the wrapped sink. operation() counts the call and, once an armed countdown reaches zero,
 * throws StoreError on that call and every later one until powerBack. While the power is off,
 * PoweredPort's waits still sleep on the current Clock, so a transaction's timeouts run their
 * course with a dead line.
 */
#include "tests/soak/powercut.h"

#include <algorithm>

#include "common/clock.h"
#include "store/engine/storeerror.h"

namespace soak {

namespace {

// Every call asks the cut first; one that comes after it never reaches the
// tables.
class CutSink final : public registration::ImportSink {
 public:
  // Holds the PowerCut by reference, so the PowerCut must outlive every sink wrapper() creates.
  CutSink(std::unique_ptr<registration::ImportSink> inner, PowerCut& power) : inner_(std::move(inner)), power_(power) {}

  std::optional<registration::LastProcess> lastProcess(int controller) override {
    power_.operation();
    return inner_->lastProcess(controller);
  }
  QList<registration::StoredProcess> storedProcesses(int controller, const QString& productId, int sequence) override {
    power_.operation();
    return inner_->storedProcesses(controller, productId, sequence);
  }
  std::optional<registration::SampleRow> newestSample(std::int64_t process) override {
    power_.operation();
    return inner_->newestSample(process);
  }
  QList<registration::SampleRow> samplesAt(std::int64_t process, DateTime time) override {
    power_.operation();
    return inner_->samplesAt(process, time);
  }
  std::optional<std::int64_t> createProcess(const registration::ProcessRow& row) override {
    power_.operation();
    return inner_->createProcess(row);
  }
  bool appendSample(const registration::SampleRow& row) override {
    power_.operation();
    return inner_->appendSample(row);
  }
  bool overwriteNewestSample(const registration::SampleRow& row) override {
    power_.operation();
    return inner_->overwriteNewestSample(row);
  }
  bool setProcessEnd(std::int64_t process, DateTime end) override {
    power_.operation();
    return inner_->setProcessEnd(process, end);
  }

 private:
  std::unique_ptr<registration::ImportSink> inner_;
  PowerCut& power_;
};

}  // namespace

// A count of 0 or less still cuts at the next call: arm(0) sets the countdown to 1.
void PowerCut::arm(int operation) { countdown_ = std::max(1, operation); }

void PowerCut::powerBack() {
  // operations_ is not reset, so operations() keeps counting across restarts.
  countdown_ = 0;
  fired_ = false;
}

// Example: after arm(3), the first two calls bring the countdown to 2 and then 1 and pass; the
// third reaches 0, fires and throws. Every later call throws without touching the countdown.
void PowerCut::operation() {
  ++operations_;
  if (!fired_ && countdown_ > 0 && --countdown_ == 0) fired_ = true;
  if (fired_) throw store::StoreError(QStringLiteral("disk I/O error"));
}

store::SinkWrapper PowerCut::wrapper() {
  return [this](std::unique_ptr<registration::ImportSink> sink) -> std::unique_ptr<registration::ImportSink> {
    return std::make_unique<CutSink>(std::move(sink), *this);
  };
}

void PoweredPort::waitForInput(int maxMs) {
  if (off())
    Clock::current().sleepMs(std::max(0, maxMs));
  else
    port_->waitForInput(maxMs);
}

bool PoweredPort::waitForBytes(int count, int maxMs, const std::atomic<bool>* stop) {
  // With the power off, the whole wait passes (a negative one counts as zero), stop is ignored,
  // and no bytes are reported.
  if (!off()) return port_->waitForBytes(count, maxMs, stop);
  Clock::current().sleepMs(std::max(0, maxMs));
  return false;
}

}  // namespace soak
