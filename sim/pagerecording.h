#pragma once

#include <QList>
#include <vector>

#include "sim/pagememory.h"
#include "sim/recording.h"

// How the older model (tdz6000) records a process into its pages. A process
// starts on a new page: header, cycle record, the first sample (flags
// 0x84). A sample follows every interval, also while paused (flag 0x02) and
// with the standing alarm number; a page holds consecutive samples only, so
// the header's time (the page's first sample) and the interval give every
// sample's time. Cycle changes, set value changes and the restart after a
// power failure write cycle records; the end (also STOP) writes a closing
// record with the values at the end. A power failure or a restart after
// STOP opens a new page, since the samples no longer follow one another.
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
  void writeCycle(const ProcessMoment& m, int flags);
  void close(const ProcessMoment& m);
  static int tenths(double degrees, bool missing);

  PageMemory& memory_;
  bool open_ = false;  // a process is being recorded (not ended or stopped)
  DateTime next_;      // time of the next sample
  int elapsed_ = 0;    // elapsed cycle time as the pages tell it
  QList<RecordedProcess> truth_;
  std::vector<std::pair<int, int>> serials_;
};

}  // namespace sim
