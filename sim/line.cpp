/*
 * Simulates the shared line by stamping each byte with its line time. Bytes the PC transmits queue
 * for the controllers. Each call first passes every due byte to all controllers through
 * advanceLocked, which schedules their answers into a queue ordered by arrival time for the PC.
 * One mutex guards all state, and the time is read before it is taken. Per-byte times come from
 * the baud only with speed emulation on.
 */
#include "sim/line.h"

#include <algorithm>
#include <cmath>

#include "common/clock.h"

namespace sim {

Line::Line(QString name) : name_(std::move(name)) {}

Line::~Line() = default;

// Built from the millisecond tick, so line time advances in steps of 1000 µs.
std::int64_t Line::nowUs() { return Clock::current().tickMs() * 1000; }

Controller& Line::add(const ControllerConfig& config) {
  QMutexLocker lock(&mutex_);
  controllers_.push_back(std::make_unique<Controller>(config));
  return *controllers_.back();
}

Controller* Line::find(int address) const {
  QMutexLocker lock(&mutex_);
  for (const auto& c : controllers_)
    if (c->address() == address) return c.get();
  return nullptr;
}

std::vector<Controller*> Line::controllers() const {
  QMutexLocker lock(&mutex_);
  std::vector<Controller*> out;
  for (const auto& c : controllers_) out.push_back(c.get());
  return out;
}

void Line::setLineSpeedEmulation(bool on) {
  QMutexLocker lock(&mutex_);
  emulateSpeed_ = on;
}

bool Line::lineSpeedEmulation() const {
  QMutexLocker lock(&mutex_);
  return emulateSpeed_;
}

void Line::transmit(QByteArrayView bytes, const WireSettings& settings) {
  const std::int64_t now = nowUs();
  QMutexLocker lock(&mutex_);
  advanceLocked(now);
  const double perByte = emulateSpeed_ ? byteTimeUs(settings.baud) : 0.0;
  // Sending starts at now or when the PC's earlier bytes finish, whichever is later. Each byte is
  // stamped with its end time, summed as a double; at 1000 µs a byte, three bytes sent at t=0 land
  // at 1000, 2000 and 3000.
  double t = std::max<double>(static_cast<double>(now), pcTxDoneUs_);
  for (char c : bytes) {
    t += perByte;
    WireByte b{static_cast<std::uint8_t>(c), settings, static_cast<std::int64_t>(std::llround(t))};
    toControllers_.push_back(b);
    sent_.append(b);
  }
  // A simulator serving a plant for days keeps only the recent traffic.
  constexpr qsizetype kKeepSent = 1 << 16;
  // Trims only once the history passes twice the limit, then back to the newest 65536 bytes, so
  // the copying happens rarely.
  if (sent_.size() > 2 * kKeepSent) sent_.remove(0, sent_.size() - kKeepSent);
  pcTxDoneUs_ = t;
  // Without emulation the bytes are stamped at now, so this second pass lets the controllers hear
  // them before the call returns.
  advanceLocked(now);
}

int Line::outputPending() {
  const std::int64_t now = nowUs();
  QMutexLocker lock(&mutex_);
  advanceLocked(now);
  return static_cast<int>(toControllers_.size());
}

std::int64_t Line::transmitDoneUs() {
  QMutexLocker lock(&mutex_);
  return std::llround(pcTxDoneUs_);
}

void Line::discardOutput() {
  const std::int64_t now = nowUs();
  QMutexLocker lock(&mutex_);
  advanceLocked(now);
  toControllers_.clear();
  // Resets the busy time so the next transmit starts now rather than after the dropped bytes.
  pcTxDoneUs_ = static_cast<double>(now);
}

int Line::available() {
  const std::int64_t now = nowUs();
  QMutexLocker lock(&mutex_);
  advanceLocked(now);
  int n = 0;
  for (const WireByte& b : toPc_) {
    // toPc_ is sorted by arrival, so counting stops at the first byte not yet due.
    if (b.atUs > now) break;
    ++n;
  }
  return n;
}

QByteArray Line::take(int maxCount) {
  const std::int64_t now = nowUs();
  QMutexLocker lock(&mutex_);
  advanceLocked(now);
  QByteArray out;
  while (!toPc_.empty() && toPc_.front().atUs <= now && out.size() < maxCount) {
    out.append(static_cast<char>(toPc_.front().value));
    toPc_.pop_front();
  }
  return out;
}

void Line::discardInput() {
  const std::int64_t now = nowUs();
  QMutexLocker lock(&mutex_);
  advanceLocked(now);
  while (!toPc_.empty() && toPc_.front().atUs <= now) toPc_.pop_front();
}

std::optional<std::int64_t> Line::nextEventUs() {
  const std::int64_t now = nowUs();
  QMutexLocker lock(&mutex_);
  advanceLocked(now);
  std::optional<std::int64_t> next;
  // Both queues are in time order: the front of toControllers_ is its earliest byte, and among
  // answer bytes only the first one still in the future matters.
  if (!toControllers_.empty()) next = toControllers_.front().atUs;
  for (const WireByte& b : toPc_) {
    if (b.atUs > now) {
      next = next ? std::min(*next, b.atUs) : b.atUs;
      break;
    }
  }
  return next;
}

QList<WireByte> Line::sent() const {
  QMutexLocker lock(&mutex_);
  return sent_;
}

void Line::clearSent() {
  QMutexLocker lock(&mutex_);
  sent_.clear();
}

void Line::advanceLocked(std::int64_t now) {
  while (!toControllers_.empty() && toControllers_.front().atUs <= now) {
    const WireByte b = toControllers_.front();
    toControllers_.pop_front();
    for (const auto& c : controllers_) {
      const Answer answer = c->hear(b);
      // Every controller hears every byte, and an answer is timed from that byte's line time
      // rather than from now.
      if (!answer.isEmpty()) scheduleAnswer(answer, b.atUs, c->config().speed);
    }
  }
}

void Line::scheduleAnswer(const Answer& answer, std::int64_t afterUs, int baud) {
  const double perByte = emulateSpeed_ ? byteTimeUs(baud) : 0.0;
  double t = static_cast<double>(afterUs);
  for (const AnswerPart& part : answer) {
    t += static_cast<double>(part.delayUs);
    // The controllers share one pair of wires: an answer cannot start while
    // another is still going out.
    if (emulateSpeed_) t = std::max(t, lineTxDoneUs_);
    for (char c : part.bytes) {
      t += perByte;
      WireByte b{static_cast<std::uint8_t>(c), WireSettings{baud, 1, platform::Parity::None, true},
                 static_cast<std::int64_t>(std::llround(t))};
      // upper_bound places the byte after any with the same time, which keeps toPc_ sorted and
      // keeps same-time bytes in the order they were scheduled.
      auto at = std::upper_bound(toPc_.begin(), toPc_.end(), b.atUs,
                                 [](std::int64_t v, const WireByte& x) { return v < x.atUs; });
      toPc_.insert(at, b);
    }
    lineTxDoneUs_ = std::max(lineTxDoneUs_, t);
  }
}

}  // namespace sim
