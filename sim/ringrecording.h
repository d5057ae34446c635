#pragma once

#include <QList>
#include <vector>

#include "sim/recording.h"
#include "sim/ringformat.h"
#include "sim/ringmemory.h"

// How a protocol 0/1 controller records a process into its ring:
//
//   start            header, cycle record, event 1 (5 by hand), sample
//   every interval   sample
//   cycle record     cycle record, event (2 next cycle, 8 restart, 9 set
//                    values changed, 10 power back), sample
//   pause, STOP      event 4/7 with a non-zero detail byte, sample
//   end              event 3/6, the end sample
//
// The time of a sample is its cycle record's time plus one interval per
// sample since; an event sample with a non-zero detail byte is taken between
// two regular ones and carries the time of the one before it, and an end
// sample replaces the last regular one (same time, the values at the end).
// While paused or stopped nothing is recorded; the restart's cycle record
// starts the count again.
//
// A running process gets its header again (header, cycle record at the time
// of the sample that follows, event 12, then what was to be written) when a
// download could otherwise meet its records without it: after the ring was
// erased (telegram 111), after the PC took the buffer (protocol 1, A = 0)
// while the header lies in another 4096-byte block than the one the next
// download starts from, and before the ring would overwrite the header. While
// the buffer is held (lock word, block download) records wait in a side
// buffer and go into the ring when it is released.
namespace sim {

class RingRecording final : public Recording {
 public:
  // `cycleFromOne`: the type records cycle numbers from 1, not from 0.
  // `humidityKept`: false where the PC stores 0 for the humidity field.
  RingRecording(RingMemory& memory, bool scale, bool cycleFromOne, bool humidityKept = true);
  ~RingRecording() override;
  RingRecording(const RingRecording&) = delete;
  RingRecording& operator=(const RingRecording&) = delete;

  void started(const ProcessMoment& m, bool manual) override;
  bool sampleDue(const ProcessMoment& m) const override;
  void sample(const ProcessMoment& m) override;
  void cycleStarted(const ProcessMoment& m, int event) override;
  void interrupted(const ProcessMoment& m, int event, int detail) override;
  void ended(const ProcessMoment& m, int event) override;
  QList<RecordedProcess> recorded() const override { return truth_; }

  void hold(bool on);
  bool held() const { return held_; }
  // The ring was erased: the next record of a running process repeats its header.
  void cleared();
  // The PC took the buffer up to the write position: the next download reads
  // from the block that holds it.
  void taken();
  // Words written into the ring since the last reset of the counter.
  int wordsWritten() const { return wordsWritten_; }
  void resetWordCount() { wordsWritten_ = 0; }

  // Most records a side buffer keeps; older ones are dropped (lost).
  static constexpr int kSideBufferLimit = ring::kWordCount;

 private:
  enum class Kind { Start, Cycle, Sample, Extra, End };
  struct Entry {
    Kind kind = Kind::Sample;
    int process = 0;
    int serial = -1;  // the sample this entry records
    ring::HeaderFields header;
    ring::CycleFields cycle;  // Start, Cycle: the record; otherwise the one a repeated header takes
    int event = 0;
    int detail = 0;
    QByteArray sampleWord;
    // The truth sample at `serial` is still the one this entry records: an
    // end sample queued behind it takes its place.
    bool ownsTruth = true;
  };

  ring::CycleFields cycleFields(const ProcessMoment& m, const DateTime& at, int elapsed) const;
  int units(double degrees) const;
  RecordedSample truthSample(const ProcessMoment& m, const DateTime& at, int event) const;
  int addSample(RecordedSample s);
  Entry entry(Kind kind, const ProcessMoment& m, int serial) const;
  int elapsedAt(const DateTime& t) const;
  void push(Entry e);
  void write(const Entry& e);
  void lose(int serial);

  RingMemory& memory_;
  bool scale_;
  bool cycleFromOne_;
  bool humidityKept_;
  bool held_ = false;
  QList<Entry> pending_;
  int wordsWritten_ = 0;
  int headerProcess_ = -1;  // process whose header was written last, and where
  int headerWord_ = -1;
  bool needHeader_ = false;

  // Time keeping of the open process, as its records state it.
  DateTime cursor_;     // time of the next regular sample
  DateTime cycleTime_;  // time of the latest cycle record
  int cycleElapsed_ = 0;
  int interval_ = 1;

  QList<RecordedProcess> truth_;
  std::vector<std::pair<int, int>> serials_;  // serial -> (process, sample)
};

}  // namespace sim
