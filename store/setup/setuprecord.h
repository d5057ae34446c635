#pragma once

#include <QList>
#include <QString>
#include <array>

#include "link/maintenance.h"

namespace store {

class Dataset;

// The setup table ("setup"): one record per controller, ID_STEROWNIKA, FLAGI,
// DATA_MODYF, DATA_WYSL, then the 100 values F00 ... F99 (16-bit signed).
constexpr int kSetupFunctions = 100;
using SetupValues = std::array<int, kSetupFunctions>;

// "F00" ... "F99".
QString setupField(int function);

// FLAGI bit: the values came from the controller or were edited on the PC.
// A record without it holds nothing but the zeros it was made with, and a
// setup of zeros sent to a controller can stop its chamber.
constexpr int kSetupFilled = 0x01;

// Positions the table on the controller's record; a controller without one
// gets one with every value 0, posted at once. The table must be browsing.
void locateSetupRecord(Dataset& setup, int controller);
SetupValues setupValues(const Dataset& setup);
bool setupFilled(const Dataset& setup);

// Puts what a setup read brought into the current record, which this puts
// into edit state and leaves there: the travelling functions 0..59 and the
// filled mark. The functions the controller never sends keep what the PC had.
void takeReadSetup(Dataset& setup, const kwzlink::SetupTransfer& read);
// One value edited by hand (record into edit state, marked filled).
void setSetupValue(Dataset& setup, int function, int value);
// The transfer block of a send: the record's 100 values.
kwzlink::SetupTransfer transferOf(const SetupValues& values);

// A function whose value differs between the PC and the controller; only
// the functions that travel (0..59) are compared.
struct SetupDifference {
  int function = 0;
  int controller = 0;
  int pc = 0;
  bool operator==(const SetupDifference&) const = default;
};
QList<SetupDifference> compareSetup(const SetupValues& pc, const kwzlink::SetupTransfer& read);

}  // namespace store
