/*
 * Holds one of two memories, chosen once from the type's family: pages for the Prefixed family, a
 * ring for every other. Calls meant for the other memory give zeros, empty results or do nothing.
 * Each attach builds a fresh recording over that memory and a process engine over the recording.
 * The buffer pointers leave through show and come back through takePointers. hold, clear and taken
 * pass the ring's lock and buffer take on to the ring recording, which queues its records or
 * repeats its header.
 */
#include "sim/registration.h"

#include <algorithm>

#include "sim/pagerecording.h"
#include "sim/ringrecording.h"

namespace sim {

Registration::Registration(const TypeProfile& type) : type_(type) {
  if (type_.family == Family::Prefixed)
    pages_ = std::make_unique<PageMemory>();
  else
    ring_ = std::make_unique<RingMemory>();
}

// The recording is reset while the ring it points at still exists, so its destructor can still
// clear the memory's onLost callback.
Registration::~Registration() {
  // The engine refers to the recording, the recording to the memory.
  engine_.reset();
  ringRecording_.reset();
  pageRecording_.reset();
}

void Registration::attach(const RecorderSettings& settings, const QString& productId) {
  // Same teardown order as the destructor: the engine goes before the recording it refers to.
  engine_.reset();
  ringRecording_.reset();
  pageRecording_.reset();
  Recording* recording = nullptr;
  if (paged()) {
    pageRecording_ = std::make_unique<PageRecording>(*pages_);
    recording = pageRecording_.get();
  } else {
    ringRecording_ = std::make_unique<RingRecording>(*ring_, settings.scale, type_.ringCycleFromOne,
                                                     !type_.ringHumidityUnused);
    // A recording made while the ring is locked, or while a block download is under way, starts
    // held and queues its records.
    ringRecording_->hold(held());
    recording = ringRecording_.get();
  }
  // The caller's settings are copied before being changed; for pages, an interval of 0 becomes 1
  // and 250 becomes 200.
  RecorderSettings s = settings;
  // The pages keep the interval in a byte read as 1..200.
  if (paged()) s.interval = std::clamp(s.interval, 1, 200);
  engine_ = std::make_unique<ProcessEngine>(s, *recording, productId);
}

// Null until attach has been called.
const RecorderSettings* Registration::settings() const { return engine_ ? &engine_->settings() : nullptr; }

void Registration::catchUp(const std::optional<DateTime>& now) {
  if (engine_ && now) engine_->catchUp(*now);
}

QString Registration::apply(const ProcessCommand& command, const std::optional<DateTime>& now) {
  // Without an engine or a valid clock, the command is refused with a text and nothing moves.
  if (!engine_) return QStringLiteral("sterownik nie prowadzi procesów (brak programów)");
  if (!now) return QStringLiteral("zegar sterownika nie pokazuje poprawnej daty");
  return engine_->apply(command, *now);
}

QList<RecordedProcess> Registration::recorded() const {
  if (ringRecording_) return ringRecording_->recorded();
  if (pageRecording_) return pageRecording_->recorded();
  return {};
}

void Registration::show(ControllerState& s) const {
  if (engine_) engine_->show(s, type_);
  // Pages report only the two page pointers; blockCount is left as the caller had it.
  if (paged()) {
    s.writePos = pages_->writePage();
    s.readPos = pages_->readPage();
    return;
  }
  s.writePos = ring_->writePos();
  s.readPos = ringRead_;
  // The reported count is the count taken at the last take plus the words written since, capped at
  // 16 bits. For example, 65530 + 10 gives 65535.
  const int written = ringRecording_ ? ringRecording_->wordsWritten() : 0;
  s.blockCount = std::min(blockCount_ + written, 0xFFFF);
}

void Registration::takePointers(const ControllerState& before, const ControllerState& after) {
  if (paged()) {
    // Only a pointer that differs between before and after is written back, so a field left alone
    // keeps the memory's own value.
    if (after.writePos != before.writePos) pages_->setWritePage(after.writePos);
    if (after.readPos != before.readPos) pages_->setReadPage(after.readPos);
    return;
  }
  if (after.writePos != before.writePos) ring_->setWritePos(after.writePos);
  if (after.readPos != before.readPos) ringRead_ = after.readPos;
  // A new block count replaces the running total, so the recording's word count restarts at zero
  // and no word is counted twice.
  if (after.blockCount != before.blockCount) {
    blockCount_ = after.blockCount;
    if (ringRecording_) ringRecording_->resetWordCount();
  }
}

QByteArray Registration::image() const { return ring_ ? ring_->image() : QByteArray(ring::kImageBytes, '\0'); }

QByteArray Registration::read(int offset, int count) const {
  return ring_ ? ring_->read(offset, count) : QByteArray(count, '\0');
}

void Registration::poke(int offset, const QByteArray& bytes) {
  if (ring_) ring_->poke(offset, bytes);
}

void Registration::hold(HoldReason reason, bool on) {
  // holds_ is a bitmask, and the recording stays held while any bit stands. With LockWord and
  // BlockDownload both set, clearing one leaves it held.
  holds_ = on ? holds_ | reason : holds_ & ~reason;
  if (ringRecording_) ringRecording_->hold(held());
}

void Registration::clear() {
  if (!ring_) return;
  ring_->clear();
  // The read pointer follows the write position that clear just set (byte 8192), so the buffer
  // reads as empty.
  ringRead_ = ring_->writePos();
  blockCount_ = 0;
  if (ringRecording_) {
    // The recording forgets its header, so the next record writes a new one.
    ringRecording_->cleared();
    ringRecording_->resetWordCount();
  }
}

void Registration::taken() {
  if (!ring_) return;
  // Unlike clear, the ring's words stay; only the read pointer and the count move up to the write
  // position.
  ringRead_ = ring_->writePos();
  blockCount_ = 0;
  if (ringRecording_) {
    ringRecording_->taken();
    ringRecording_->resetWordCount();
  }
}

QByteArray Registration::page(int number) const { return pages_ ? pages_->page(number) : QByteArray(); }

void Registration::setPage(int number, const QByteArray& bytes) {
  if (pages_) pages_->setPage(number, bytes);
}

void Registration::setReadPage(int number) {
  if (pages_) pages_->setReadPage(number);
}

}  // namespace sim
