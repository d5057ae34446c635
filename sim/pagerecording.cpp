#include "sim/pagerecording.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

DateTime plusMinutes(const DateTime& t, int minutes) { return t.addMs(std::int64_t{minutes} * 60'000); }

// The event a sample stores: what the cycle record before it flags, unless
// it is the process's first or carries an alarm; the pause flag only where
// nothing else is said.
int sampleEvent(int cycleFlags, bool first, int alarm, bool paused) {
  int event = 0;
  if (cycleFlags & pages::kCycleSetValuesChanged) event = 9;
  if (cycleFlags & pages::kCyclePowerRestart) event = 10;
  if (first) event = 1;
  if (alarm) event = 100 + alarm;
  if (event == 0 && paused) event = 4;
  return event;
}

}  // namespace

PageRecording::PageRecording(PageMemory& memory) : memory_(memory) {
  memory_.forgetOwners();
  memory_.onLost = [this](int serial) {
    if (serial < 0 || serial >= static_cast<int>(serials_.size())) return;
    const auto [p, s] = serials_[serial];
    truth_[p].samples[s].inMemory = false;
  };
}

PageRecording::~PageRecording() { memory_.onLost = nullptr; }

int PageRecording::tenths(double degrees, bool missing) {
  // A broken probe reads as the most negative number the field holds.
  if (missing) return -32768;
  return std::clamp(static_cast<int>(std::lround(degrees * 10.0)), -32768, 32767);
}

// Makes room for `bytes` on the open page, or opens a new one whose first
// sample will be taken at `firstSample`.
void PageRecording::room(int bytes, const ProcessMoment& m, const DateTime& firstSample) {
  if (memory_.room() >= bytes) return;
  memory_.open(pages::pageHeader(firstSample, m.interval, m.program, m.sequence));
}

void PageRecording::cycleRecord(const ProcessMoment& m, int flags) {
  pages::CycleFields c;
  c.cycle = m.cycle;
  c.phase = m.phase;
  c.setHours = std::min(m.setMinutes / 60, 255);
  c.setMinutes = m.setMinutes % 60;
  c.setChamberTenths = m.setChamber * 10;
  c.setCoreTenths = m.setCore * 10;
  c.setHumidity = m.setHumidity;
  c.time = m.time;
  c.flags = flags | (waiting_ ? waiting_->flags : 0);
  waiting_ = c;
  if (flags & pages::kCycleRestarts) elapsed_ = 0;
}

// Writes the waiting cycle record, if any, on the page that will take the
// `recordAfter` bytes of the record it stands for.
void PageRecording::writeWaitingCycle(const ProcessMoment& m, int recordAfter) {
  if (!waiting_) return;
  room(pages::kCycleBytes + recordAfter, m, next_);
  memory_.append(pages::cycleRecord(*waiting_));
  waiting_.reset();
}

void PageRecording::started(const ProcessMoment& m, bool) {
  RecordedProcess p;
  p.sequence = m.sequence;
  p.program = m.program;
  p.start = m.time;
  p.startEvent = 1;  // the pages have no manual start
  p.events.append({m.time, 1, 0});
  truth_.append(p);
  open_ = true;
  next_ = m.time;
  elapsed_ = 0;
  memory_.open(pages::pageHeader(m.time, m.interval, m.program, m.sequence));
  cycleRecord(m, pages::kCycleRestarts);
  sample(m);
}

bool PageRecording::sampleDue(const ProcessMoment& m) const { return open_ && m.time >= next_; }

void PageRecording::sample(const ProcessMoment& m) {
  RecordedProcess& p = truth_.back();
  const bool first = p.samples.isEmpty();
  const int alarm = std::clamp(m.alarm, 0, kMaxAlarm);
  int flags = pages::kFlagSample | (first ? pages::kFlagFirst : 0) | (m.paused ? pages::kFlagPaused : 0);
  RecordedSample s;
  s.time = next_;
  s.program = m.program;
  s.cycle = m.cycle;
  s.phase = m.phase;
  s.chamberTenths = tenths(m.chamber, m.chamberMissing);
  s.coreTenths = tenths(m.core, m.coreMissing);
  s.smokeTenths = tenths(m.smoke, false);
  s.humidity = m.humidity > 100 ? 0 : std::max(0, m.humidity);
  s.setChamber = m.setChamber;
  s.setCore = m.setCore;
  s.setHumidity = m.setHumidity;
  s.setMinutes = std::min(m.setMinutes / 60, 255) * 60 + m.setMinutes % 60;
  s.elapsedMinutes = elapsed_;
  s.event = sampleEvent(waiting_ ? waiting_->flags : 0, first, alarm, m.paused);
  p.samples.append(s);
  serials_.emplace_back(static_cast<int>(truth_.size()) - 1, static_cast<int>(p.samples.size()) - 1);

  writeWaitingCycle(m, pages::kSampleBytes);
  room(pages::kSampleBytes, m, next_);
  memory_.append(
      pages::sampleRecord(alarm, s.chamberTenths, s.coreTenths, std::clamp(m.humidity, 0, 255), flags, s.smokeTenths),
      static_cast<int>(serials_.size()) - 1);
  next_ = plusMinutes(next_, m.interval);
  elapsed_ += m.interval;
}

void PageRecording::cycleStarted(const ProcessMoment& m, int event) {
  RecordedProcess& p = truth_.back();
  p.events.append({m.time, event, 0});
  switch (event) {
    case 2:
      cycleRecord(m, pages::kCycleRestarts);
      break;
    case 9:
      cycleRecord(m, pages::kCycleSetValuesChanged);
      break;
    case 8:
      // After a pause the samples went on with the pause flag; after STOP
      // the process was closed and goes on from a new page.
      if (open_) break;
      [[fallthrough]];
    case 10:
      open_ = true;
      next_ = m.time;
      // A page whose first sample is not later than the newest one before
      // it reads as that page read again: a restart in the minute of the
      // last sample waits for the next interval.
      if (!p.samples.isEmpty() && next_ <= p.samples.back().time)
        next_ = plusMinutes(p.samples.back().time, m.interval);
      memory_.open(pages::pageHeader(next_, m.interval, m.program, m.sequence));
      cycleRecord(m, event == 10 ? pages::kCyclePowerRestart : 0);
      break;
    default:
      cycleRecord(m, 0);
      break;
  }
}

void PageRecording::interrupted(const ProcessMoment& m, int event, int detail) {
  truth_.back().events.append({m.time, event, detail});
  // A pause shows in the flags of the samples that follow; STOP closes the
  // process. A cycle record still waiting goes on the restart's page: what it
  // says (a new cycle's elapsed time from 0, new set values) holds for the
  // samples there.
  if (event == 7) close(m);
}

void PageRecording::ended(const ProcessMoment& m, int event) {
  truth_.back().events.append({m.time, event, 0});
  close(m);
  // No sample of this process comes for it to stand for.
  waiting_.reset();
}

void PageRecording::close(const ProcessMoment& m) {
  RecordedProcess& p = truth_.back();
  if (!p.samples.isEmpty()) p.end = p.samples.back().time;
  room(pages::kSampleBytes, m, next_);
  memory_.append(pages::sampleRecord(std::clamp(m.alarm, 0, kMaxAlarm), tenths(m.chamber, m.chamberMissing),
                                     tenths(m.core, m.coreMissing), std::clamp(m.humidity, 0, 255),
                                     m.paused ? pages::kFlagPaused : 0, tenths(m.smoke, false)));
  open_ = false;
}

}  // namespace sim
