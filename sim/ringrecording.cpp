/*
 * Turns the process engine's events into ring records while keeping the ground truth they should
 * read back as. Each truth sample gets a serial, an index into serials_ that names its process and
 * sample. The serial is handed to the memory as the owner of the record's last word, so
 * overwriting that word marks the sample not in memory. Sample times follow a cursor that steps by
 * the interval from the last cycle record, not the engine's clock. While held, entries wait in a
 * side buffer, and before each write the code decides whether the process header must be repeated.
 */
#include "sim/ringrecording.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;

// kMinuteMs is 64-bit, so the product is computed in 64 bits.
DateTime plusMinutes(const DateTime& t, int minutes) { return t.addMs(minutes * kMinuteMs); }

int minutesBetween(const DateTime& from, const DateTime& to) {
  // Integer division drops partial minutes; 90 seconds count as 1.
  return static_cast<int>((to.ms() - from.ms()) / kMinuteMs);
}

// Field widths of the cycle record.
constexpr int kMaxHours = 127;
constexpr int kMaxSetTemperature = 511;
constexpr int kMaxHumidity = 127;
constexpr int kMaxMagnitude = 1023;

}  // namespace

RingRecording::RingRecording(RingMemory& memory, bool scale, bool cycleFromOne, bool humidityKept)
    : memory_(memory), scale_(scale), cycleFromOne_(cycleFromOne), humidityKept_(humidityKept) {
  // Words of an earlier recording no longer stand for anything this one knows.
  memory_.forgetOwners();
  // The callback holds this object; the destructor clears it so the memory never calls a recording
  // that no longer exists.
  memory_.onLost = [this](int serial) { lose(serial); };
}

RingRecording::~RingRecording() { memory_.onLost = nullptr; }

int RingRecording::units(double degrees) const {
  // With the scale flag the unit is 0.2 °C: 21.3 °C becomes 106.5, and lround gives 107.
  return static_cast<int>(std::lround(scale_ ? degrees * 5.0 : degrees));
}

// For example, a cycle record at 10:00 with 5 minutes elapsed gives 35 at 10:30.
int RingRecording::elapsedAt(const DateTime& t) const { return cycleElapsed_ + minutesBetween(cycleTime_, t); }

ring::CycleFields RingRecording::cycleFields(const ProcessMoment& m, const DateTime& at, int elapsed) const {
  ring::CycleFields c;
  c.phase = m.phase;
  // The hours are held at 127 while the minutes keep their remainder: 8000 minutes gives 127 h 20
  // min.
  c.elapsedHours = std::min(elapsed / 60, kMaxHours);
  c.elapsedMinutes = elapsed % 60;
  c.year = at.year();
  c.month = at.month();
  c.day = at.day();
  c.hour = at.hour();
  c.minute = at.minute();
  c.program = m.program;
  // Depending on the type, the field stores the cycle counted from 1 or from 0: cycle 3 is written
  // as 3 or as 2.
  c.cycleField = cycleFromOne_ ? m.cycle : m.cycle - 1;
  c.interval = m.interval;
  c.setHumidity = std::clamp(m.setHumidity, 0, kMaxHumidity);
  c.setCore = std::clamp(m.setCore, 0, kMaxSetTemperature);
  c.setChamber = std::clamp(m.setChamber, 0, kMaxSetTemperature);
  c.setHours = std::min(m.setMinutes / 60, kMaxHours);
  c.setMinutes = m.setMinutes % 60;
  return c;
}

RecordedSample RingRecording::truthSample(const ProcessMoment& m, const DateTime& at, int event) const {
  // What the sample word says once read: a magnitude held at 10 bits, and
  // anything below -100 °C meaning the probe gave no reading.
  auto tenths = [&](double degrees, bool missing) {
    if (missing) return kMissingTenths;
    const int u = std::clamp(units(degrees), -kMaxMagnitude, kMaxMagnitude);
    // Units are turned back into tenths: scaled 107 gives 214 (21.4 °C), and unscaled 21 gives
    // 210.
    const int t = scale_ ? u * 2 : u * 10;
    // For example, unscaled -101 gives -1010, which the reader takes as a missing reading.
    return t < -1000 ? kMissingTenths : t;
  };
  const ring::CycleFields c = cycleFields(m, at, elapsedAt(at));
  RecordedSample s;
  s.time = at;
  s.program = m.program;
  s.cycle = m.cycle;
  s.phase = m.phase;
  s.chamberTenths = tenths(m.chamber, m.chamberMissing);
  s.coreTenths = tenths(m.core, m.coreMissing);
  // A type that leaves humidity unused records 0.
  s.humidity = humidityKept_ ? std::clamp(m.humidity, 0, kMaxHumidity) : 0;
  s.setChamber = c.setChamber;
  s.setCore = c.setCore;
  s.setHumidity = c.setHumidity;
  // Rebuilt from the clamped fields: a set time of 9000 minutes reads back as 127 * 60 = 7620.
  s.setMinutes = c.setHours * 60 + c.setMinutes;
  s.elapsedMinutes = elapsedAt(at);
  s.event = event;
  return s;
}

int RingRecording::addSample(RecordedSample s) {
  RecordedProcess& p = truth_.back();
  p.samples.append(std::move(s));
  // Samples are only ever added to the newest process, and the serial is the position of the new
  // pair.
  serials_.emplace_back(static_cast<int>(truth_.size()) - 1, static_cast<int>(p.samples.size()) - 1);
  return static_cast<int>(serials_.size()) - 1;
}

RingRecording::Entry RingRecording::entry(Kind kind, const ProcessMoment& m, int serial) const {
  Entry e;
  e.kind = kind;
  e.process = static_cast<int>(truth_.size()) - 1;
  e.serial = serial;
  e.header = ring::HeaderFields{m.sequence, m.productId, scale_};
  // The word carries the moment's measurements, even when the truth sample's time is the cursor
  // rather than m.time.
  e.sampleWord = ring::sampleWord(m.humidity, m.coreMissing ? ring::kMissingReading : units(m.core),
                                  m.chamberMissing ? ring::kMissingReading : units(m.chamber));
  return e;
}

void RingRecording::started(const ProcessMoment& m, bool manual) {
  const int event = manual ? 5 : 1;
  RecordedProcess p;
  p.sequence = m.sequence;
  p.productId = m.productId;
  p.program = m.program;
  p.start = m.time;
  p.startEvent = event;
  p.events.append({m.time, event, 0});
  truth_.append(p);

  // The first regular sample falls one interval after the start. The interval is at least 1, so
  // the cursor always advances.
  cycleTime_ = cursor_ = m.time;
  cycleElapsed_ = m.elapsedMinutes;
  interval_ = std::max(1, m.interval);
  Entry e = entry(Kind::Start, m, addSample(truthSample(m, m.time, event)));
  e.cycle = cycleFields(m, m.time, m.elapsedMinutes);
  e.event = event;
  cursor_ = plusMinutes(cursor_, interval_);
  push(e);
}

bool RingRecording::sampleDue(const ProcessMoment& m) const {
  // When the engine's clock runs ahead of the cursor, each call writes one sample at the cursor,
  // so missed slots are filled one by one.
  return !truth_.isEmpty() && !m.paused && m.time >= cursor_;
}

void RingRecording::sample(const ProcessMoment& m) {
  const DateTime at = cursor_;
  Entry e = entry(Kind::Sample, m, addSample(truthSample(m, at, 0)));
  e.cycle = cycleFields(m, at, elapsedAt(at));
  cursor_ = plusMinutes(cursor_, interval_);
  push(e);
}

void RingRecording::cycleStarted(const ProcessMoment& m, int event) {
  cycleTime_ = cursor_ = m.time;
  cycleElapsed_ = m.elapsedMinutes;
  interval_ = std::max(1, m.interval);
  truth_.back().events.append({m.time, event, 0});
  Entry e = entry(Kind::Cycle, m, addSample(truthSample(m, m.time, event)));
  e.cycle = cycleFields(m, m.time, m.elapsedMinutes);
  e.event = event;
  cursor_ = plusMinutes(cursor_, interval_);
  push(e);
}

void RingRecording::interrupted(const ProcessMoment& m, int event, int detail) {
  // The detail byte tells the reader that this sample was taken between
  // two regular ones; it is never 0 here.
  if (detail == 0) detail = 1;
  // The interruption takes the time of the last regular slot, never earlier than the cycle record.
  // With interval 5, cursor 10:15 and cycle 10:00, it is stamped 10:10 and the next regular sample
  // stays at 10:15.
  DateTime at = plusMinutes(cursor_, -interval_);
  if (at < cycleTime_) at = cycleTime_;
  RecordedProcess& p = truth_.back();
  p.events.append({m.time, event, detail});
  Entry e = entry(Kind::Extra, m, addSample(truthSample(m, at, event)));
  e.cycle = cycleFields(m, at, elapsedAt(at));
  e.event = event;
  e.detail = detail;
  cursor_ = plusMinutes(at, interval_);
  // A STOP sets the end to this sample's time; a later end overwrites it.
  if (event == 7) p.end = at;
  push(e);
}

void RingRecording::ended(const ProcessMoment& m, int event) {
  RecordedProcess& p = truth_.back();
  p.events.append({m.time, event, 0});
  // The end sample takes the place (and time) of the last sample written.
  const DateTime at = plusMinutes(cursor_, -interval_);
  RecordedSample& last = p.samples.back();
  const bool kept = last.inMemory;
  last = truthSample(m, at, event);
  // The replaced sample's word may already be lost, so its inMemory flag carries over.
  last.inMemory = kept;
  p.end = at;
  // The last serial is the last sample: samples go to the open process only.
  const int serial = static_cast<int>(serials_.size()) - 1;
  // A sample still waiting in the side buffer is stored first and then
  // overwritten by the end sample: whatever its records say, the truth is the
  // end sample's.
  for (Entry& waiting : pending_)
    if (waiting.serial == serial) waiting.ownsTruth = false;
  Entry e = entry(Kind::End, m, serial);
  e.cycle = cycleFields(m, cursor_, elapsedAt(cursor_));
  e.event = event;
  push(e);
}

void RingRecording::hold(bool on) {
  // A hold set twice changes nothing. Releasing the hold empties the queue first and then writes
  // the entries in their original order.
  if (held_ == on) return;
  held_ = on;
  if (on) return;
  const QList<Entry> waiting = std::exchange(pending_, {});
  for (const Entry& e : waiting) write(e);
}

void RingRecording::cleared() {
  // With no header known, the next entry's process differs from headerProcess_, so a header is
  // written.
  headerProcess_ = -1;
  headerWord_ = -1;
}

void RingRecording::taken() {
  // If the header sits in a different 4096-byte download block from the next write, the next
  // record repeats the header.
  if (headerWord_ >= 0 && RingMemory::blockOf(headerWord_) != RingMemory::blockOf(memory_.writeWord()))
    needHeader_ = true;
}

void RingRecording::push(Entry e) {
  if (!held_) {
    write(e);
    return;
  }
  pending_.append(std::move(e));
  // When the queue grows beyond kSideBufferLimit, its oldest entry is dropped and that entry's
  // sample is marked not in memory.
  if (pending_.size() > kSideBufferLimit) lose(pending_.takeFirst().serial);
}

void RingRecording::write(const Entry& e) {
  // Words the entry writes, and the words erased after them: the header must
  // not be among them.
  const int size = e.kind == Kind::Sample ? 1 : e.kind == Kind::Cycle ? 6 : 2;
  // Words from the write position forward to the header, with wrap. Header 2050 and write word
  // 8190 give 4; a one-word sample plus four erased words reaches the header, so the header is
  // repeated.
  const int ahead = (headerWord_ - memory_.writeWord() + ring::kWordCount) % ring::kWordCount;
  const bool overwritesHeader = headerWord_ >= 0 && ahead < size + RingMemory::kEraseAhead;
  // A Start entry always writes its own header.
  const bool repeatHeader = e.kind != Kind::Start && (headerProcess_ != e.process || needHeader_ || overwritesHeader);
  QByteArray words;
  if (e.kind == Kind::Start || repeatHeader) {
    headerProcess_ = e.process;
    headerWord_ = memory_.writeWord();
    needHeader_ = false;
    words += ring::headerRecord(e.header);
    words += ring::cycleRecord(e.cycle);
    words += ring::eventWord(e.kind == Kind::Start ? e.event : 12, e.kind == Kind::Start ? e.detail : 0);
    // Only a plain sample takes event 12 in the truth; the other kinds keep the event word written
    // after the header.
    if (e.kind == Kind::Sample && e.serial >= 0 && e.ownsTruth) {
      // The repeated header's event is the one this sample carries.
      const auto [p, s] = serials_[e.serial];
      truth_[p].samples[s].event = 12;
    }
  } else if (e.kind == Kind::Cycle) {
    words += ring::cycleRecord(e.cycle);
  }
  if (e.kind == Kind::Cycle || e.kind == Kind::Extra || e.kind == Kind::End)
    words += ring::eventWord(e.event, e.detail);
  words += e.sampleWord;
  memory_.write(words, e.serial);
  // The count includes header words and leaves out the erased words.
  wordsWritten_ += static_cast<int>(words.size()) / ring::kWordBytes;
}

void RingRecording::lose(int serial) {
  // Serials out of range, such as the -1 of an unowned word, are ignored.
  if (serial < 0 || serial >= static_cast<int>(serials_.size())) return;
  const auto [p, s] = serials_[serial];
  truth_[p].samples[s].inMemory = false;
}

}  // namespace sim
