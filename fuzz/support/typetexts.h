#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>

#include "link/controllertypes.h"

namespace fuzzing {

// A type text as a controller record holds it: one of the table's types as
// identified ("TYP: pvx372", "tdz6000"), one of them in the table's own
// spelling, or any text at all.
inline QString pickTypeText(FuzzedDataProvider& fdp) {
  const auto table = kwzlink::ControllerTypeTable();
  const int pick = fdp.ConsumeIntegralInRange<int>(0, 2 * static_cast<int>(table.size()) + 1);
  if (pick < static_cast<int>(table.size())) return kwzlink::IdentifiedTypeText(table[static_cast<std::size_t>(pick)]);
  if (pick < 2 * static_cast<int>(table.size()))
    return QString::fromLatin1(table[static_cast<std::size_t>(pick) - table.size()].typeText);
  return QString::fromLatin1(fdp.ConsumeRandomLengthString(24));
}

}  // namespace fuzzing
