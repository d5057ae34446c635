#pragma once

#include <QString>
#include <array>
#include <optional>

#include "common/datetime.h"
#include "sim/controllerstate.h"
#include "sim/controllertype.h"
#include "sim/program.h"
#include "sim/recording.h"

// The process a simulated controller runs: programs, cycles, measured values
// that follow their set values (first order), the operator's and the plant's
// interventions, and the records all this makes. Time is the controller's
// clock, taken in whole minutes: catchUp() brings the process to a moment,
// minute by minute, so a simulation of hours takes what its arithmetic takes.
namespace sim {

enum class ProcessAction {
  Start,         // number: program (0 = the first one)
  ManualStart,   // likewise, logged as a start by hand
  Pause,         // number: cause (detail byte, default 1)
  Alarm,         // number: alarm number (1..99); pauses the process
  Restart,       // after a pause, an alarm or STOP
  Stop,          // STOP key: the process stops and can be restarted
  End,           // ends the process as if its last cycle had run out
  ManualEnd,     // ends the process by hand
  PowerFailure,  // number: minutes without power
  SetValues,     // values: chamber/core/humidity of the running cycle
  ProbeFault,    // number: bit 0 chamber probe, bit 1 core probe broken (0 repairs)
};

struct ProcessCommand {
  ProcessAction action = ProcessAction::Start;
  int number = 0;
  std::array<int, 3> values{};
};

// "start [N]", "manual-start [N]", "pause [CAUSE]", "alarm N", "restart",
// "stop", "end", "manual-end", "power-fail MIN", "set-values C/B/H",
// "probe none|chamber|core|both".
std::optional<ProcessCommand> parseProcessCommand(const QString& text, QString* error);
QString processCommandsHelp();

class ProcessEngine {
 public:
  // `productId`: the controller's own identifier, for programs that name none.
  ProcessEngine(RecorderSettings settings, Recording& recording, QString productId);

  const RecorderSettings& settings() const { return settings_; }

  // Runs the process up to `now` (a whole minute at a time). A clock that
  // went back is waited for: nothing is recorded until it passes the last
  // minute already run.
  void catchUp(const DateTime& now);
  // Applies a command at `now` (after catching up). Returns an error text
  // (Polish), empty when done.
  QString apply(const ProcessCommand& command, const DateTime& now);

  // Shows the process on the controller's panel: status, program, cycle,
  // measured and set values, times, product identifier.
  void show(ControllerState& state, const TypeProfile& type) const;

  bool processOpen() const { return phase_ != Phase::Idle; }

 private:
  enum class Phase { Idle, Running, Paused, Stopped, PoweredOff };

  void step(const DateTime& minute);
  void physics(double minutes);
  QString start(int programIndex, bool manual, const DateTime& at);
  void finish(const DateTime& at, int event);
  void autoStartIfDue(const DateTime& at);
  ProcessMoment moment(const DateTime& at) const;
  void sampleIfDue(const DateTime& at);
  const CycleSpec& cycleSpec() const;

  RecorderSettings settings_;
  Recording& recording_;
  std::optional<DateTime> last_;  // the last minute run
  Phase phase_ = Phase::Idle;
  Phase beforePowerFailure_ = Phase::Idle;
  DateTime powerBack_;
  std::optional<DateTime> nextAutoStart_;
  int nextProgramIndex_ = 0;
  int nextSequence_ = 1;
  QString defaultProduct_;

  // The open process.
  int sequence_ = 0;
  QString productId_;
  int programIndex_ = 0;
  int cycleIndex_ = 0;
  int elapsed_ = 0;  // minutes in the cycle
  CycleSpec set_;    // set values of the running cycle (changeable at the panel)
  int alarm_ = 0;

  // The chamber.
  double chamber_ = 0;
  double core_ = 0;
  double smoke_ = 0;
  double humidity_ = 0;
  bool chamberBroken_ = false;
  bool coreBroken_ = false;
};

}  // namespace sim
