#pragma once

#include "common/datetime.h"
#include "link/currentstaterecord.h"

namespace controllers {

// Whether the monitor downloads a controller's registrations now, from the
// record just read (`fresh`). A pvx084r that stands idle is downloaded once
// its block count has stayed the same for more than a minute; the count and
// the time it was first seen are kept in the slot's stored record
// (`savedBlockCount`, and `firstSeen` as days since the DateTime epoch,
// 0 = nothing remembered), which this updates. Every other type is judged
// by its buffer's write and read positions alone.
bool AutoReadDecision(const kwzlink::CurrentStateRecord& fresh, kwzlink::CurrentStateRecord& stored, DateTime now);

// Forgets the pvx084r memory (after a download has been started, so the
// next filling of the buffer is judged afresh).
void ForgetAutoReadMemory(kwzlink::CurrentStateRecord& stored);

}  // namespace controllers
