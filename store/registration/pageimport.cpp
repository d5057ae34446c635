/*
 * Imports one older-model page into the sink. run resets the per-page state, reads the page header
 * (time, interval, program, sequence, record length, first record offset), and then calls
 * continueProcess to find a stored process the page continues and restore its set values and
 * elapsed time. It then walks cycle records (first byte 0x11) and fixed-length sample records. The
 * first opening sample creates the process when none was found, and every sample passes the
 * process's DuplicateLimit before it is appended. ImportState outlives the call, so values decoded
 * on one page carry into the next.
 */
#include "store/registration/pageimport.h"

#include <cmath>

#include "store/registration/duplicaterule.h"
#include "store/registration/ringformat.h"

namespace registration {
namespace {

// Offset of the first record when byte 1 of the page is 0.
constexpr int kDefaultFirstRecord = 17;
// Shortest record length; the loop also needs this many bytes left at the current offset.
constexpr int kMinRecord = 9;
constexpr int kCycleMark = 0x11;
constexpr std::int64_t kMinuteMs = 60'000;

// Big-endian signed 16 bits, e.g. bytes 0xFF 0x38 give -200.
int s16(const QByteArray& b, int at) {
  return static_cast<std::int16_t>((static_cast<std::uint8_t>(b[at]) << 8) | static_cast<std::uint8_t>(b[at + 1]));
}
int u8(const QByteArray& b, int at) { return static_cast<std::uint8_t>(b[at]); }

// Six bytes: year since 2000, month, day, hour, minute and second. An impossible date falls back
// to 2000-01-01 00:00 rather than failing the page.
DateTime pageTime(const QByteArray& b, int at) {
  const auto t = DateTime::fromParts(2000 + u8(b, at), u8(b, at + 1), u8(b, at + 2), u8(b, at + 3), u8(b, at + 4),
                                     u8(b, at + 5));
  return t ? *t : *DateTime::fromParts(2000, 1, 1);
}

// fieldMs(1, 30, 15) gives (90 * 60 + 15) * 1000 = 5 415 000 ms.
std::int64_t fieldMs(int hourPart, int minutePart, int secondPart) {
  return ((hourPart * 60LL + minutePart) * 60 + secondPart) * 1000;
}

class PageWalker {
 public:
  PageWalker(ImportSink& sink, const QByteArray& page, DuplicateRule rule, const PageContext& ctx, ImportState& st)
      : sink_(sink), page_(page), rule_(rule), ctx_(ctx), st_(st) {}

  int run();

 private:
  void continueProcess();
  void cycleRecord(int at);
  bool sampleRecord(int at);
  bool interrupted() const { return ctx_.interrupt && *ctx_.interrupt; }

  ImportSink& sink_;
  const QByteArray& page_;
  DuplicateRule rule_;
  const PageContext& ctx_;
  ImportState& st_;
  bool failed_ = false;
};

void PageWalker::continueProcess() {
  // Processes of this model are created without an identifier, so the empty one matches them.
  // Event 12 lets findProcess accept a stored start up to five days before the cycle record time.
  const ProcessIdentity id{ctx_.controller, st_.sequence, QString(), st_.cycleRecordTime, 12};
  const auto process = findProcess(sink_, rule_, id);
  if (!process) return;
  st_.process = process->process;
  // The earlier of the two starts, so that samples on this page are not refused as older than the
  // process.
  st_.limit.load(sink_, st_.process, std::min(process->start, st_.cycleRecordTime));
  const auto newest = sink_.newestSample(st_.process);
  if (!newest) return;  // elapsed time stays 0
  st_.cycle = newest->cycle;
  st_.phase = newest->phase;
  st_.setChamber = newest->setChamber;
  st_.setCore = newest->setCore;
  st_.setHumidity = newest->setHumidity;
  st_.setDurationMs = newest->setCycleTimeMs;
  // Stored cycle times of this model are in days:hours:minutes form and are converted back to a
  // plain duration here.
  const std::int64_t newestElapsed = fromDaysHoursMinutes(newest->cycleTimeMs);
  // A page read again (the controller was still filling it) begins with
  // samples stored already: count back from the newest one to the page's
  // first. A page that follows goes on one interval after it.
  st_.elapsedMs = st_.sampleTime <= newest->time ? newestElapsed - (newest->time.ms() - st_.sampleTime.ms())
                                                 : newestElapsed + st_.intervalMs;
}

void PageWalker::cycleRecord(int at) {
  // Cycle and phase are zero-based on the page and kept one-based.
  st_.cycle = u8(page_, at + 2) + 1;
  st_.phase = u8(page_, at + 3) + 1;
  const int hours = u8(page_, at + 4);
  // The hours byte holds days and hours, so 50 gives 2 days 2 hours, followed by the minutes byte.
  st_.setDurationMs = fieldMs(hours / 24, hours % 24, u8(page_, at + 5));
  st_.setChamber = s16(page_, at + 6) / 10;  // C++ division drops the remainder, as the controller's did
  st_.setCore = s16(page_, at + 8) / 10;
  st_.setHumidity = u8(page_, at + 10);
  st_.cycleRecordTime = pageTime(page_, at + 12);
  const int flags = u8(page_, at + 18);
  // When several event bits are set, the last test wins: 0x40 over 0x20 over 0x10.
  if (flags & 0x02) st_.elapsedMs = 0;
  if (flags & 0x10) st_.eventCode = 9;
  if (flags & 0x20) st_.eventCode = 14;
  if (flags & 0x40) st_.eventCode = 10;
}

// Returns false when the record was empty (the page ends there).
bool PageWalker::sampleRecord(int at) {
  const int first = u8(page_, at);
  // A record without the high bit is passed over and leaves the state untouched.
  if (!(first & 0x80)) return true;
  // Three 0xFF bytes mark an empty record, and the page ends there.
  if (first == 0xFF && u8(page_, at + 1) == 0xFF && u8(page_, at + 2) == 0xFF) return false;
  const int flags = u8(page_, at + 6);
  // Flags 0x80 and 0x04 together mark a process's opening sample.
  if ((flags & 0x84) == 0x84) {
    if (st_.process < 0) {
      const auto created = sink_.createProcess(ProcessRow{ctx_.controller, st_.cycleRecordTime, st_.program,
                                                          QString(), st_.sequence, st_.eventCode, st_.detail,
                                                          page::kBitsOlderModel});
      if (!created) {
        // failed_ stops run's loop and makes the page report failure.
        failed_ = true;
        return true;
      }
      st_.process = *created;
      st_.limit.load(sink_, st_.process, st_.cycleRecordTime);
    }
    // Also when the page is read again and its process found: the sample
    // must read as it did the first time to be known as stored.
    st_.eventCode = 1;
  }
  // With 0x04 clear, the record only closes the process. Nothing is set when no process is known
  // or none of its samples is stored.
  if (!(flags & 0x04)) {
    // The closing record: the process ended with its newest stored sample,
    // which may have come on an earlier page or in an earlier download.
    if (st_.process >= 0 && st_.limit.newest()) sink_.setProcessEnd(st_.process, *st_.limit.newest());
    return true;
  }
  const bool swap = ctx_.thawingMode && st_.phase == 2;  // thawing: chamber and smoke channels trade places
  st_.chamberTenths = s16(page_, at + (swap ? 7 : 1));
  st_.smokeTenths = s16(page_, at + (swap ? 1 : 7));
  st_.coreTenths = s16(page_, at + 3);
  // A humidity above 100 is stored as 0.
  st_.humidity = u8(page_, at + 5) > 100 ? 0 : u8(page_, at + 5);
  // Alarm bits in the low seven bits override any event from the cycle record: alarm 5 gives event
  // 105.
  if (const int alarm = first & 0x7F) st_.eventCode = alarm + 100;
  if (st_.eventCode == 0 && (flags & 0x02)) st_.eventCode = 4;
  // Without a process the values are still decoded into the state, but nothing is stored and the
  // time does not advance.
  if (st_.process < 0) return true;

  SampleRow r = st_.sampleRow();
  r.cycleTimeMs = toDaysHoursMinutes(st_.elapsedMs);
  r.smoke = st_.smokeTenths;
  // The limit learns only of samples the sink actually stored; appendSample is false when the row
  // is already there.
  if (st_.limit.admit(r) && sink_.appendSample(r)) st_.limit.appended(r);
  // Time and elapsed time advance even for a refused duplicate, so the samples after it keep their
  // right times.
  st_.sampleTime = st_.sampleTime.addMs(st_.intervalMs);
  st_.elapsedMs += st_.intervalMs;
  // An event belongs to a single sample.
  st_.eventCode = 0;
  return true;
}

int PageWalker::run() {
  // Process -1 forces either continueProcess or an opening record to name the process again for
  // this page.
  st_.eventCode = 0;
  st_.detail = 0;
  st_.productId.clear();
  st_.process = -1;
  st_.elapsedMs = 0;
  // A page of the wrong size, or whose first byte is not 15, is skipped and still reported as
  // imported.
  if (page_.size() != page::kSize || u8(page_, 0) != 15) return kImportOk;

  st_.cycleRecordTime = pageTime(page_, 2);
  st_.sampleTime = st_.cycleRecordTime;
  const int interval = u8(page_, 8);
  // The interval is in minutes; values outside 1 to 200 count as 1 minute.
  st_.intervalMs = (interval >= 1 && interval <= 200 ? interval : 1) * kMinuteMs;
  st_.program = u8(page_, 10) + 1;
  st_.sequence = (u8(page_, 11) << 8) | u8(page_, 12);
  const int recordLength = std::max(u8(page_, 13), kMinRecord);
  int at = u8(page_, 1) == 0 ? kDefaultFirstRecord : u8(page_, 1);

  continueProcess();

  bool afterCycle = false;
  while (at + kMinRecord <= page::kSize && !interrupted() && !failed_) {
    const int first = u8(page_, at);
    // A 0x11 byte directly after a cycle record is read as a sample record.
    if (!afterCycle && first == kCycleMark) {
      const int length = u8(page_, at + 1);
      // cycleRecord reads up to offset 18, so a record that would reach past the page end stops
      // the walk.
      if (length < kMinRecord || at + std::max(length, 19) > page::kSize) break;
      cycleRecord(at);
      at += length;
      afterCycle = true;
      continue;
    }
    afterCycle = false;
    const bool more = sampleRecord(at);
    at += recordLength;
    if (!more || at >= page::kSize) break;
    const int next = u8(page_, at);
    // The next record must be a sample (high bit set) or a cycle record, or the page ends.
    if (!(next & 0x80) && next != kCycleMark) break;
  }
  // A page cut off by "Przerwij" did not go in whole: it is read again.
  return failed_ || interrupted() ? kImportPageFailed : kImportOk;
}

}  // namespace

std::int64_t toDaysHoursMinutes(std::int64_t durationMs) {
  const std::int64_t seconds = std::llround(static_cast<double>(durationMs) / 1000.0);
  // Days are capped at 23, while the hours and minutes still come from the true remainder of the
  // day, and the seconds are dropped. For 50 h 30 min 40 s = 181 840 s: 2 days, 9040 s of the day,
  // giving fieldMs(2, 2, 30) = 7 350 000.
  const std::int64_t days = std::min<std::int64_t>(seconds / 86400, 23);
  const std::int64_t ofDay = seconds % 86400;
  return fieldMs(static_cast<int>(days), static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60));
}

std::int64_t fromDaysHoursMinutes(std::int64_t fieldMs) {
  const std::int64_t s = fieldMs / 1000;
  // The inverse: 7 350 000 gives 2 * 1440 + 2 * 60 + 30 = 3030 min, i.e. 50 h 30 min.
  return ((s / 3600) * 24 * 60 + (s / 60 % 60) * 60 + s % 60) * kMinuteMs;
}

int importPage(ImportSink& sink, const QByteArray& page, DuplicateRule rule, const PageContext& ctx,
               ImportState& state) {
  // Each walker lives for one page; everything carried between pages stays in state.
  return PageWalker(sink, page, rule, ctx, state).run();
}

}  // namespace registration
