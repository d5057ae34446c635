#include "controllers/autoreaddecision.h"

#include <algorithm>
#include <cstdlib>

#include "link/registrationbuffer.h"

namespace controllers {

namespace {

constexpr std::int64_t kSteadyMs = 60'000;      // the pvx084r count must stand still this long
constexpr std::int32_t kTdzMaxPages = 300;      // a tdz6000 farther behind is not fetched by itself
constexpr std::int32_t kRunningBacklog = 5000;  // bytes that justify a download during a process
// A gap in a tdz6000's reads counts as lost sight when it is this long and
// more than twice the usual round: an ordinary slow round, or a download of
// the controller itself, never fetches its write page again and again.
constexpr std::int64_t kBlindFloorMs = 30'000;

bool isTdz(const kwzlink::CurrentStateRecord& r) { return r.typeText == QStringLiteral("tdz6000"); }
bool isPvx084r(const kwzlink::CurrentStateRecord& r) { return r.typeText == QStringLiteral("TYP: pvx084r"); }

}  // namespace

bool AutoReadDecision(const kwzlink::CurrentStateRecord& fresh, kwzlink::CurrentStateRecord& stored, DateTime now,
                      TdzDownloadMemory& tdz) {
  if (fresh.result != 0) return false;
  const std::int32_t w = fresh.writePos;
  const std::int32_t r = fresh.readPos;
  if (isTdz(fresh)) {
    // The pages form a ring: once the write page has wrapped past the last
    // page it stands below the read page, and the pages behind it are just
    // as new (the download reads them across the wrap).
    if (r < 0 || w < 0 || r >= kwzlink::kTdzPageCount || w >= kwzlink::kTdzPageCount) return false;
    const std::int32_t behind = (w - r + kwzlink::kTdzPageCount) % kwzlink::kTdzPageCount;
    if (fresh.running) tdz.ranSince = true;
    if (behind <= 0 || behind >= kTdzMaxPages) return false;
    if (behind > 1 || tdz.writePage != w) return true;
    // Only the write page, read at the last download: again once the
    // process that was writing on it has ended.
    return tdz.ranSince && !fresh.running;
  }
  if (isPvx084r(fresh) && !fresh.running) {
    const std::int32_t c = fresh.blockCount;
    if (c > 0 && stored.savedBlockCount == c && DateTime::fromDays(stored.firstSeen).addMs(kSteadyMs) < now)
      return true;
    // A count that changed (the controller still writing, or a buffer read
    // by someone else) starts the minute again; remembering only the first
    // count ever seen would wait for it forever once the buffer grew.
    if (stored.savedBlockCount != c) {
      stored.savedBlockCount = c;
      stored.firstSeen = c > 0 ? now.days() : 0;
    }
    return false;
  }
  const std::int64_t e = std::llabs(static_cast<std::int64_t>(w) - r);
  return fresh.running ? e > kRunningBacklog : e > 0;
}

void NoteTdzRead(TdzDownloadMemory& tdz, const kwzlink::CurrentStateRecord& fresh, DateTime now) {
  if (fresh.result != 0 || !isTdz(fresh)) return;
  if (!tdz.lastRead.isZero()) {
    const std::int64_t gap = now.ms() - tdz.lastRead.ms();
    if (gap > std::max(kBlindFloorMs, 2 * tdz.roundMs))
      tdz.ranSince = true;
    else if (gap >= 0)
      tdz.roundMs = gap;
  }
  tdz.lastRead = now;
  if (fresh.running) tdz.ranSince = true;
}

void TdzOutOfSight(TdzDownloadMemory& tdz) {
  // Nothing to fetch once more before a first download: that one reads it all.
  if (tdz.writePage >= 0) tdz.ranSince = true;
  tdz.lastRead = {};
}

void RememberTdzDownload(TdzDownloadMemory& tdz, const kwzlink::CurrentStateRecord& fresh) {
  tdz.writePage = fresh.writePos;
  // A process still running when its write page is read goes on writing on
  // that page: its last samples and its end come with one more download
  // once it has ended, even if no read sees it running again before that.
  tdz.ranSince = fresh.running;
}

void ForgetAutoReadMemory(kwzlink::CurrentStateRecord& stored) {
  stored.savedBlockCount = 0;
  stored.firstSeen = 0;
}

}  // namespace controllers
