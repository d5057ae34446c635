#pragma once

#include <QList>
#include <QString>

#include "common/datetime.h"
#include "sim/recorded.h"

// The seam between a controller's process and the memory format it records
// into: the process engine says what happens, a recording (ring or pages)
// decides which records that makes and keeps the ground truth.
namespace sim {

// What the controller knows at one moment of a process.
struct ProcessMoment {
  DateTime time;  // whole minute of the controller's clock
  int sequence = 0;
  QString productId;
  int program = 0;
  int interval = 1;  // minutes
  int cycle = 1;     // from 1
  int phase = 1;
  int setChamber = 0;
  int setCore = 0;
  int setHumidity = 0;
  int setMinutes = 0;
  int elapsedMinutes = 0;  // in the cycle
  double chamber = 0;      // measured, °C
  double core = 0;
  double smoke = 0;
  int humidity = 0;
  bool chamberMissing = false;
  bool coreMissing = false;
  bool paused = false;
  int alarm = 0;  // alarm number standing, 0 none
};

class Recording {
 public:
  virtual ~Recording() = default;

  // A new process begins (event 1, or 5 when started by hand).
  virtual void started(const ProcessMoment& m, bool manual) = 0;
  // Whether a regular sample is due at m.time (the engine asks every minute
  // while a process is open, also while it is paused).
  virtual bool sampleDue(const ProcessMoment& m) const = 0;
  virtual void sample(const ProcessMoment& m) = 0;
  // A new cycle record: 2 next cycle, 8 restart after a pause or STOP,
  // 9 set values changed, 10 restart after a power failure.
  virtual void cycleStarted(const ProcessMoment& m, int event) = 0;
  // 4 pause (detail: its cause, or the alarm number), 7 STOP.
  virtual void interrupted(const ProcessMoment& m, int event, int detail) = 0;
  // 3 end, 6 manual end.
  virtual void ended(const ProcessMoment& m, int event) = 0;

  virtual QList<RecordedProcess> recorded() const = 0;
};

}  // namespace sim
