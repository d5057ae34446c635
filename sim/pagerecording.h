#pragma once

#include <QList>
#include <optional>
#include <vector>

#include "sim/pagememory.h"
#include "sim/recording.h"

// How the older model (tdz6000) records a process into its pages. A process
// starts on a new page: header, cycle record, the first sample (flags
// 0x84). A sample follows every interval, also while paused (flag 0x02) and
// with the standing alarm number; a page holds consecutive samples only, so
// the header's time (the page's first sample) and the interval give every
// sample's time. Cycle changes, set value changes and the restart after a
// power failure make cycle records; the end (also STOP) writes a closing
// record with the values at the end. A power failure or a restart after
// STOP opens a new page, since the samples no longer follow one another.
//
// A cycle record goes into the page together with the sample it stands for
// (the next one): a reader takes what a cycle record says for the record
// right after it, on the same page, and reads a cycle record after a cycle
// record as a sample. So changes that come before the next sample make one
// record (the latest values, all their flags), and neither a page the PC
// took in between nor STOP parts a record from its sample.
//
// The sample after a cycle record carries the event its flags name (10 power
// restored over 9 set values changed), the first sample of a process 1, a
// sample with an alarm number 100 + the alarm; a paused sample that none of
// these applies to carries 4.
namespace sim {

class PageRecording final : public Recording {
 public:
  explicit PageRecording(PageMemory& memory);
  ~PageRecording() override;
  PageRecording(const PageRecording&) = delete;
  PageRecording& operator=(const PageRecording&) = delete;

  void started(const ProcessMoment& m, bool manual) override;
  bool sampleDue(const ProcessMoment& m) const override;
  void sample(const ProcessMoment& m) override;
  void cycleStarted(const ProcessMoment& m, int event) override;
  void interrupted(const ProcessMoment& m, int event, int detail) override;
  void ended(const ProcessMoment& m, int event) override;
  QList<RecordedProcess> recorded() const override { return truth_; }

  // Alarm numbers a sample record can carry (7 bits; a larger one could make
  // the record read as empty).
  static constexpr int kMaxAlarm = 99;

 private:
  void room(int bytes, const ProcessMoment& m, const DateTime& firstSample);
  void cycleRecord(const ProcessMoment& m, int flags);
  void writeWaitingCycle(const ProcessMoment& m, int recordAfter);
  void close(const ProcessMoment& m);
  static int tenths(double degrees, bool missing);

  PageMemory& memory_;
  bool open_ = false;  // a process is being recorded (not ended or stopped)
  DateTime next_;      // time of the next sample
  int elapsed_ = 0;    // elapsed cycle time as the pages tell it
  // The cycle record that waits for the sample it stands for.
  std::optional<pages::CycleFields> waiting_;
  QList<RecordedProcess> truth_;
  std::vector<std::pair<int, int>> serials_;
};

}  // namespace sim
