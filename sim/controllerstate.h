#pragma once

#include <QString>
#include <array>
#include <optional>

#include "common/datetime.h"

// What a simulated controller knows about itself, in the units an operator
// reads on its panel. The encoders (stateblock.h) turn it into the bytes each
// controller type keeps in memory, so one state serves every type and both
// protocols.
namespace sim {

// The controller's wall clock as its clock registers hold it: a year within
// the century and fields that are not checked, so a test can plant an
// impossible date (month 13) the way a flat battery does.
struct SimClock {
  int year = 26;  // 0..99
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  static SimClock fromDateTime(const DateTime& dt);
  // Empty when the fields make no valid date and time.
  std::optional<DateTime> toDateTime() const;
  bool operator==(const SimClock&) const = default;
};

struct HoursMinutes {
  int hours = 0;
  int minutes = 0;
  bool operator==(const HoursMinutes&) const = default;
};

// One zone of the two-zone tumbler (pvn417).
struct TumblerZone {
  int core = 0;         // whole degrees; shown as measured and set core
  int setChamber = 0;   // whole degrees
  int setHumidity = 0;  // percent
  bool operator==(const TumblerZone&) const = default;
};

struct ControllerState {
  // Status byte (byte 0 of the state block). Most types: 1 stop, 2 running,
  // 3 start without a running process, bit 2 pause, bit 3 manual, bit 4
  // auto-start; pv900kor runs with 3 and stops with 9.
  int status = 1;
  int program = 1;    // program number as the operator counts it
  int cycle = 1;      // cycle number as the operator counts it (from 1)
  int stepIndex = 0;  // step-name position (full family, tdz6000)

  double measuredChamber = 0;  // degrees, kept in tenths on the wire
  double measuredCore = 0;
  int measuredHumidity = 0;  // percent
  double setChamber = 0;     // whole degrees on protocols 0/1, tenths on tdz6000
  double setCore = 0;
  int setHumidity = 0;
  double delta = 0;  // tenths on the wire

  HoursMinutes setCycleTime;
  HoursMinutes cycleTime;  // elapsed; pvx914 shows the remainder itself
  int cycleSeconds = 0;    // tdz6000 counts seconds too

  std::array<bool, 24> relays{};                   // relay 1 first
  QString productId = QStringLiteral("00000000");  // eight digit characters

  SimClock clock;
  // A running clock moves with Clock::current() from the moment it was set;
  // a stopped one keeps its fields, which byte-exact tests need.
  bool clockRunning = false;

  // Registration buffer counters and firmware version (protocol 1 block).
  int writePos = 0;
  int readPos = 0;
  int blockCount = 0;
  int extraByte = 0;
  int versionMajor = 1;
  int versionMinor = 0;

  // pv900kor: four words the drying variant reports besides the usual values.
  std::array<int, 4> extraWords{};

  // pvn417: zone 1 or 2 is the one shown (bit 6 of the status byte), and two
  // counters shown as "I nn" / "II nn".
  int zone = 1;
  std::array<TumblerZone, 2> zones{};
  int counterI = 0;
  int counterII = 0;

  // tdz6000
  double smoke = 0;     // smoke generator temperature, degrees
  int statusBits1 = 0;  // bit 2: a process is running
  int statusBits2 = 0;
  int alarm = 0;

  bool operator==(const ControllerState&) const = default;
};

}  // namespace sim
