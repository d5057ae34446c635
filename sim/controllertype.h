#pragma once

#include <QString>
#include <array>
#include <cstdint>

// How each controller type lays out what it reports. This is the firmware's
// side of the table: which bytes, which relay wiring, which clock. The link
// keeps its own reading of the same facts; the two meet only on the wire.
namespace sim {

enum class Family { Full, Small, Tumbler, Recorder, Prefixed, Unknown };
enum class ClockKind { Digits, Binary, None };

// Where relay n (1-based) lives in the state block: byte and bit; byte -1
// for a relay the type does not have.
struct RelayBit {
  int byte = -1;
  int bit = 0;
};

struct TypeProfile {
  QString model;     // "pvx372", "tdz6000"; empty for an unknown type
  QString typeText;  // "TYP: pvx372", "tdz6000"
  Family family = Family::Unknown;
  ClockKind clock = ClockKind::None;
  bool cycleFromOne = false;  // reports the cycle number as is (others report it one lower)
  // Records cycle numbers in the registration ring from 1 (others from 0).
  // Not the same set of types as cycleFromOne: pv900kor reports from 1 but
  // records from 0.
  bool ringCycleFromOne = false;
  // Its ring's humidity field means nothing (the type measures none): the
  // PC stores 0 whatever the field holds.
  bool ringHumidityUnused = false;
  std::array<RelayBit, 24> relays{};
  // Status byte that means "a process runs", used by the "running" shorthand.
  int runningStatus = 2;
  int stoppedStatus = 1;
};

// The twelve known types, in no particular order.
const std::array<TypeProfile, 12>& knownTypes();

// Finds a type by its type text ("TYP: pvx372"), its model word ("pvx372")
// or either in another case. Anything else gets an Unknown profile that
// carries the text given, so a controller can claim a type nobody knows.
TypeProfile profileFor(const QString& typeOrModel);

// The 13-character type field of the identification text for a type text:
// "TYP: PVX372  " for "TYP: pvx372", "tdz6000      " for "tdz6000".
QString defaultTypeField(const QString& typeText);

}  // namespace sim
