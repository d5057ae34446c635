#pragma once

#include <cstdint>

#include "common/datetime.h"
#include "link/currentstaterecord.h"

namespace controllers {

// What the monitor remembers of a tdz6000's last download: the write page
// it was started at (-1: none yet) and whether a process has run since.
// After a download the controller's read page stays one behind its write
// page, because that page is still being filled and is read again next
// time; so one page behind is fetched only when there is something new on
// it: a new write page, or a process that ran and has ended since.
//
// The controller says nothing of where on its page it writes, so a process
// that starts and ends on the write page while nobody reads the controller
// leaves no trace in its state. Whenever the monitor has lost sight of the
// controller (it was closed, or its reads stood still far longer than a
// round takes: a long download, another window holding the link, a backup)
// a process is taken to have run: the write page is fetched once more.
struct TdzDownloadMemory {
  std::int32_t writePage = -1;
  bool ranSince = false;
  DateTime lastRead;          // the last good read of its state (zero: none since the monitor last opened)
  std::int64_t roundMs = 0;   // the time between two reads when nothing stood in their way
};

// Whether the monitor downloads a controller's registrations now, from the
// record just read (`fresh`). A pvx084r that stands idle is downloaded once
// its block count has stayed the same for more than a minute; the count and
// the time it was first seen are kept in the slot's stored record
// (`savedBlockCount`, and `firstSeen` as days since the DateTime epoch,
// 0 = nothing remembered), which this updates. Every other type is judged
// by its buffer's write and read positions alone.
bool AutoReadDecision(const kwzlink::CurrentStateRecord& fresh, kwzlink::CurrentStateRecord& stored, DateTime now,
                      TdzDownloadMemory& tdz);

// Every good read of a controller's state, whether or not a download may be
// started after it (a backup running, the window closing): a process seen
// running or a gap in the reads counts as something new on the write page.
void NoteTdzRead(TdzDownloadMemory& tdz, const kwzlink::CurrentStateRecord& fresh, DateTime now);

// The monitor opens again after it was closed: what the controller did
// meanwhile was not seen.
void TdzOutOfSight(TdzDownloadMemory& tdz);

// A download of the controller is being started from `fresh`.
void RememberTdzDownload(TdzDownloadMemory& tdz, const kwzlink::CurrentStateRecord& fresh);

// Forgets the pvx084r memory (after a download has been started, so the
// next filling of the buffer is judged afresh).
void ForgetAutoReadMemory(kwzlink::CurrentStateRecord& stored);

}  // namespace controllers
