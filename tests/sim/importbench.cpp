/*
 * Drives a simulated registration buffer through time and process commands, downloads its memory
 * the way the link does, and imports the result with the real ring or page decoder into the
 * in-memory sink. The bench clock `now_` is the one moment that `catchUp`, `apply` and `runTo` all
 * use. `state_` is handed to every import, so a later download is matched against what earlier
 * ones stored. A test constructs the bench, moves time and issues commands, downloads one or more
 * times, then calls `difference`. That method renders the truth and the import through the same
 * line format and shows where they part.
 */
#include "tests/sim/importbench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sim/controllertype.h"
#include "sim/processengine.h"
#include "sim/ringformat.h"
#include "store/registration/pageimport.h"
#include "store/registration/ringimport.h"

namespace simtest {

namespace {

// Milliseconds per minute. `runMinutes` uses it to advance the clock, and `importedLines` uses it
// to turn cycle times back into minutes.
constexpr std::int64_t kMinute = 60'000;
// Controller number written into every import context, for both ring and page imports.
constexpr int kController = 7;

QString when(const DateTime& t) { return t.dateTimeText(); }

// Truth and import both go through this one formatter, so two lines differ only where a value
// differs. Temperatures are in tenths of a degree.
QString sampleLine(const DateTime& time, int cycle, int phase, int chamber, int core, int smoke, int humidity,
                   int setChamber, int setCore, int setHumidity, std::int64_t setMinutes, std::int64_t elapsedMinutes,
                   int event) {
  return QStringLiteral("  %1 cycle %2 phase %3: %4/%5/%6 °C/10 %7% set %8/%9/%10 %11 min, %12 min in, event %13")
      .arg(when(time))
      .arg(cycle)
      .arg(phase)
      .arg(chamber)
      .arg(core)
      .arg(smoke)
      .arg(humidity)
      .arg(setChamber)
      .arg(setCore)
      .arg(setHumidity)
      .arg(setMinutes)
      .arg(elapsedMinutes)
      .arg(event);
}

// Imported temperatures are degrees as doubles; rounding to the nearest tenth puts them on the
// simulator's scale. For example, 80.5 gives 805 and 79.96 gives 800.
int tenths(double degrees) { return static_cast<int>(std::lround(degrees * 10.0)); }

}  // namespace

ImportBench::ImportBench(const QString& type, const sim::RecorderSettings& settings, const DateTime& start)
    : typeText_(sim::profileFor(type).typeText), reg_(sim::profileFor(type)), now_(start) {
  // The registration is attached and then caught up to the start time, so recording begins at
  // `start` and not at some earlier clock value.
  reg_.attach(settings, QStringLiteral("31415926"));
  reg_.catchUp(now_);
}

void ImportBench::runTo(const DateTime& t) {
  // `now_` is set first so that later commands and downloads happen at the moment the buffer was
  // caught up to.
  now_ = t;
  reg_.catchUp(now_);
}

// `minutes * kMinute` is computed in 64 bits because `kMinute` is `std::int64_t`; 60 000 minutes
// give 3.6e9 ms without overflow.
void ImportBench::runMinutes(int minutes) { runTo(now_.addMs(minutes * kMinute)); }

void ImportBench::command(const char* text) {
  QString error;
  // A parse failure ends the test here, before `apply`. An empty string from `apply` means the
  // command was accepted; any text is the refusal.
  const auto c = sim::parseProcessCommand(QString::fromLatin1(text), &error);
  ASSERT_TRUE(c) << error.toStdString();
  ASSERT_EQ(reg_.apply(*c, now_), QString()) << text;
}

void ImportBench::importImage(const QByteArray& image) {
  registration::ImportContext ctx;
  ctx.controller = kController;
  ctx.typeText = typeText_;
  // `MatchByLastProcess` together with the shared `state_` decides whether a process already
  // stored by an earlier download is continued or added again.
  EXPECT_EQ(registration::importRing(sink, image, registration::DuplicateRule::MatchByLastProcess, ctx, state_),
            registration::kImportOk);
}

void ImportBench::downloadProtocol0(bool clear, const std::function<void()>& meanwhile) {
  // The snapshot is taken while the lock word is held, and `meanwhile` runs before the release.
  // Anything recorded during `meanwhile` is therefore missing from this image and is left for the
  // next download.
  reg_.hold(sim::Registration::LockWord, true);
  const QByteArray image = reg_.image();
  if (meanwhile) meanwhile();
  // Clearing happens before the lock is released, following the lock, read, clear, unlock order.
  // When `clear` is false the old records stay and are imported again next time.
  if (clear) reg_.clear();
  reg_.hold(sim::Registration::LockWord, false);
  importImage(image);
}

void ImportBench::downloadProtocol1(const std::function<void()>& meanwhile) {
  // The blocks the link reads (store::blockRangeFor): from the one the read
  // position lies in, as many as the write position's block number plus one,
  // up to the end of the ring; all six once the read position is past the
  // write position. The rest of the image stays empty.
  sim::ControllerState s;
  reg_.show(s);
  constexpr int kBlocks = 6;
  // The first term is the image block that holds the read position, minus two; the count is the
  // write position's image block minus one. Example: read position in image block 3 and write
  // position in image block 4 give first = 1 and count = 3, which reads ring blocks 1, 2 and 3.
  int first = s.readPos / sim::ring::kBlockBytes - 2;
  int count = s.writePos / sim::ring::kBlockBytes - 1;
  // If the read position is past the write position, or either value falls outside the six ring
  // blocks, all six blocks are read from the start.
  if (s.readPos > s.writePos || first < 0 || first >= kBlocks || count < 1 || count > kBlocks) {
    first = 0;
    count = kBlocks;
  }
  // With equal positions the buffer is neither held nor marked taken, and nothing is imported.
  // `meanwhile` still runs so the test's side work happens.
  if (s.readPos == s.writePos) {
    // Nothing new: the link reads no block and sends no closing request.
    if (meanwhile) meanwhile();
    return;
  }
  reg_.hold(sim::Registration::BlockDownload, true);
  const QByteArray full = reg_.image();
  // The image starts zero-filled, so blocks the link would not read stay empty rather than
  // carrying stale data.
  QByteArray image(sim::ring::kImageBytes, '\0');
  // `std::min` stops the copy at the ring's last block; blocks after it are not wrapped round to
  // block 0.
  for (int b = first; b < std::min(first + count, kBlocks); ++b) {
    const int offset = sim::ring::kRingFirstByte + b * sim::ring::kBlockBytes;
    image.replace(offset, sim::ring::kBlockBytes, full.mid(offset, sim::ring::kBlockBytes));
  }
  if (meanwhile) meanwhile();
  // `taken` stands for the closing request. It is sent while the buffer is still held and before
  // the image is imported, matching the link's order.
  reg_.taken();
  reg_.hold(sim::Registration::BlockDownload, false);
  importImage(image);
}

void ImportBench::downloadPages() {
  sim::ControllerState s;
  reg_.show(s);
  registration::PageContext ctx;
  ctx.controller = kController;
  // Positions on the paged model are page numbers. Pages after the read position up to the write
  // position are imported in order, and each failure is tagged with its page. When the write
  // position is not above the read position, no page is read.
  for (int page = s.readPos + 1; page <= s.writePos; ++page)
    EXPECT_EQ(
        registration::importPage(sink, reg_.page(page), registration::DuplicateRule::MatchByLastProcess, ctx, state_),
        registration::kImportOk)
        << "page " << page;
  // The read page moves to the write position only after every page has been imported, so the next
  // download starts after the last page taken.
  reg_.setReadPage(s.writePos);
}

QStringList ImportBench::truthLines() const {
  QStringList out;
  // A process without an end is printed with "-", the same as an unfinished imported process in
  // `importedLines`.
  for (const sim::RecordedProcess& p : reg_.recorded()) {
    out << QStringLiteral("process %1 '%2' program %3 from %4 to %5")
               .arg(p.sequence)
               .arg(p.productId)
               .arg(p.program)
               .arg(when(p.start), p.end ? when(*p.end) : QStringLiteral("-"));
    for (const sim::RecordedSample& s : p.samples)
      out << sampleLine(s.time, s.cycle, s.phase, s.chamberTenths, s.coreTenths, s.smokeTenths, s.humidity,
                        s.setChamber, s.setCore, s.setHumidity, s.setMinutes, s.elapsedMinutes, s.event);
  }
  return out;
}

QStringList ImportBench::importedLines() const {
  const bool paged = reg_.paged();
  // The older model's cycle times come in their days:hours:minutes form.
  const auto minutes = [&](std::int64_t ms) { return (paged ? registration::fromDaysHoursMinutes(ms) : ms) / kMinute; };
  QStringList out;
  // Processes are printed in the sink's stored order and samples by the process's `lp`. A missing
  // smoke value prints as 0, and the alarm status fills the event column.
  for (const testing_support::MemoryProcess& p : sink.processes) {
    out << QStringLiteral("process %1 '%2' program %3 from %4 to %5")
               .arg(p.row.sequence)
               .arg(p.row.productId)
               .arg(p.row.program)
               .arg(when(p.row.start), p.end ? when(*p.end) : QStringLiteral("-"));
    for (const registration::SampleRow& r : sink.samplesOf(p.lp))
      out << sampleLine(r.time, r.cycle, r.phase, tenths(r.chamber), tenths(r.core), r.smoke.value_or(0), r.humidity,
                        r.setChamber, r.setCore, r.setHumidity, minutes(r.setCycleTimeMs), minutes(r.cycleTimeMs),
                        r.alarmStatus);
  }
  return out;
}

QString ImportBench::difference() const {
  const QStringList want = truthLines();
  const QStringList got = importedLines();
  qsizetype first = 0;
  while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
  if (first == want.size() && first == got.size()) return {};
  constexpr qsizetype kShown = 8;
  QStringList out;
  // The last equal line is shown as context. Up to 8 lines from each side follow. Example: 10
  // lines recorded, 9 imported, and the first 9 equal gives first = 9, one context line, one "-"
  // line and no "+" line.
  if (first > 0) out << QStringLiteral("  ") + want[first - 1];
  for (qsizetype i = first; i < std::min(want.size(), first + kShown); ++i) out << QStringLiteral("- ") + want[i];
  for (qsizetype i = first; i < std::min(got.size(), first + kShown); ++i) out << QStringLiteral("+ ") + got[i];
  return QStringLiteral("%1 lines recorded, %2 imported; from line %3:\n").arg(want.size()).arg(got.size()).arg(first) +
         out.join(QLatin1Char('\n'));
}

}  // namespace simtest
