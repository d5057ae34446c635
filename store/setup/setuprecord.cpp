/*
 * Reads and writes the per-controller setup record through a Dataset. locateSetupRecord positions
 * on the record or creates it. takeReadSetup and setSetupValue write into the record in edit state
 * and set the FLAGI filled bit. setupValues, transferOf and compareSetup move the 100 values
 * between the record, the transfer block and a list of differences.
 */
#include "store/setup/setuprecord.h"

#include <cmath>

#include "store/engine/dataset.h"

namespace store {

namespace {

const QString kController = QStringLiteral("ID_STEROWNIKA");
const QString kFlags = QStringLiteral("FLAGI");

// Only a browsing record is put into edit.
void intoEdit(Dataset& setup) {
  if (setup.state() == Dataset::State::Browse) setup.edit();
}

// OR keeps any other FLAGI bits.
void markFilled(Dataset& setup) { setup.setValue(kFlags, setup.asInt(kFlags) | kSetupFilled); }

// Rounds halves away from zero: 12.5 becomes 13 and -2.5 becomes -3.
int readValue(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

QString setupField(int function) { return QStringLiteral("F%1").arg(function, 2, 10, QLatin1Char('0')); }

void locateSetupRecord(Dataset& setup, int controller) {
  if (!setup.active()) setup.open();
  if (setup.locate({kController}, {controller})) return;
  setup.insert();
  setup.setValue(kController, controller);
  setup.setValue(kFlags, 0);
  // FLAGI stays 0, so the new record is not marked filled.
  for (int n = 0; n < kSetupFunctions; ++n) setup.setValue(setupField(n), 0);
  setup.post();
}

SetupValues setupValues(const Dataset& setup) {
  SetupValues v{};
  for (int n = 0; n < kSetupFunctions; ++n) v[static_cast<std::size_t>(n)] = setup.asInt(setupField(n));
  return v;
}

bool setupFilled(const Dataset& setup) { return (setup.asInt(kFlags) & kSetupFilled) != 0; }

void takeReadSetup(Dataset& setup, const kwzlink::SetupTransfer& read) {
  intoEdit(setup);
  for (int n = 0; n < kwzlink::SetupTransfer::kTravelling; ++n)
    setup.setValue(setupField(n), readValue(read.values[static_cast<std::size_t>(n)]));
  markFilled(setup);
}

void setSetupValue(Dataset& setup, int function, int value) {
  intoEdit(setup);
  setup.setValue(setupField(function), value);
  markFilled(setup);
}

kwzlink::SetupTransfer transferOf(const SetupValues& values) {
  kwzlink::SetupTransfer t;
  for (int n = 0; n < kSetupFunctions; ++n) t.values[static_cast<std::size_t>(n)] = values[static_cast<std::size_t>(n)];
  return t;
}

QList<SetupDifference> compareSetup(const SetupValues& pc, const kwzlink::SetupTransfer& read) {
  QList<SetupDifference> out;
  for (int n = 0; n < kwzlink::SetupTransfer::kTravelling; ++n) {
    // Rounded the same way takeReadSetup stores the value.
    const int c = readValue(read.values[static_cast<std::size_t>(n)]);
    const int p = pc[static_cast<std::size_t>(n)];
    if (c != p) out.append({n, c, p});
  }
  return out;
}

}  // namespace store
