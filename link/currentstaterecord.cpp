/*
 * Resets and trims the shared state record: clearing rebuilds it from defaults while carrying over
 * the monitor's two fields, and trimming cuts each text with pstring::fit to its field's capacity.
 */
#include "link/currentstaterecord.h"

#include "common/pstring.h"

namespace kwzlink {

void CurrentStateRecord::clearLinkFields() {
  const double keepFirstSeen = firstSeen;
  const std::int32_t keepSavedBlocks = savedBlockCount;
  *this = CurrentStateRecord{};
  firstSeen = keepFirstSeen;
  savedBlockCount = keepSavedBlocks;
}

void CurrentStateRecord::fitTexts() {
  typeText = pstring::fit(typeText, kTypeTextCapacity);
  productId = pstring::fit(productId, kProductIdCapacity);
  for (QString* v : {&measuredCore, &measuredChamber, &measuredHumidity, &setCore, &setChamber, &setHumidity, &time,
                     &setCycleTime, &cycleTime})
    *v = pstring::fit(*v, kValueCapacity);
  date = pstring::fit(date, kDateCapacity);
  version = pstring::fit(version, kVersionCapacity);
  for (QString& e : extra) e = pstring::fit(e, kValueCapacity);
}

}  // namespace kwzlink
