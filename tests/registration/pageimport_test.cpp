/*
 * Builds pages with PageWriter, runs importPage into a MemorySink and checks the stored rows.
 * importPage returns 0 for a page it handles, even one with nothing to store, and
 * kImportPageFailed when the interrupt flag is set. One ImportState passed to successive calls
 * lets a later page, or the same page read again, continue the process begun earlier without
 * storing a sample twice. The last test checks the packing of a duration as days, hours and
 * minutes in the hour, minute and second places of a millisecond value.
 */
#include <gtest/gtest.h>

#include "store/registration/pageimport.h"
#include "tests/registration/memorysink.h"
#include "tests/registration/pagewriter.h"

using namespace registration;
using testing_support::MemorySink;

using testing_support::PageWriter;

TEST(PageImport, APageStartsAProcessWithDaysHoursMinutesTimes) {
  PageWriter p(0);
  p.cycle(1, 1, 50, 30, 805, 0);  // set duration 50 h 30 min = 2 days 2 h 30 min
  p.sample(0x84, 712, -15, 101, 650);
  p.sample(0x04, 720, 10, 55, 660, 3);
  p.sample(0x06, 730, 20, 55, 670);
  MemorySink sink;
  ImportState state;
  // The context's 4 is stored as the process's program, as checked below.
  ASSERT_EQ(importPage(sink, p.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, state), 0);
  ASSERT_EQ(sink.processes.size(), 1);
  EXPECT_EQ(sink.processes[0].row.bits, 0xB8);
  EXPECT_EQ(sink.processes[0].row.productId, "");
  EXPECT_EQ(sink.processes[0].row.program, 4);
  // The writer's default sequence, written high byte first into the page head.
  EXPECT_EQ(sink.processes[0].row.sequence, 0x0102);
  EXPECT_EQ(sink.processes[0].row.start.dateTimeText(), "2026-12-13 10:00:00");
  ASSERT_EQ(sink.samples.size(), 3);
  const auto& s = sink.samples;
  EXPECT_EQ(s[0].alarmStatus, 1);
  EXPECT_DOUBLE_EQ(s[0].chamber, 71.2);
  EXPECT_DOUBLE_EQ(s[0].core, -1.5);
  EXPECT_EQ(s[0].humidity, 0);  // above 100
  EXPECT_EQ(s[0].smoke, 650);
  EXPECT_EQ(s[0].setChamber, 80);
  EXPECT_EQ(s[0].setCycleTimeMs, ((2 * 60 + 2) * 60 + 30) * 1000);  // 02:02:30 = 2 d 2 h 30 min
  EXPECT_EQ(s[1].alarmStatus, 103);
  EXPECT_EQ(s[2].alarmStatus, 4);
  EXPECT_EQ(s[2].time.timeText(), "10:04:00");
  // The third sample at the default 2-minute interval is at 10:04. Its 4 minutes elapsed pack as
  // 0:00:04.
  EXPECT_EQ(s[2].cycleTimeMs, (0 * 3600 + 0 * 60 + 4) * 1000);  // 4 minutes
}

TEST(PageImport, TheNextPageContinuesTheProcessAndAnEndIsRecorded) {
  MemorySink sink;
  ImportState state;
  PageWriter first(0, 60);
  first.cycle(2, 1, 30, 0, 800, 0);
  first.sample(0x84, 700, 100, 50, 0);
  first.sample(0x04, 700, 110, 50, 0);
  ASSERT_EQ(importPage(sink, first.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, state), 0);

  PageWriter second(0, 60);  // the page carries the time of its first record: 12:00
  second.bytes[5] = 12;
  second.sample(0x04, 700, 120, 50, 0);
  second.sample(0x00, 0, 0, 0, 0);  // the process has ended
  ASSERT_EQ(importPage(sink, second.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, state), 0);
  ASSERT_EQ(sink.processes.size(), 1);
  ASSERT_EQ(sink.samples.size(), 3);
  EXPECT_EQ(sink.samples[2].cycle, 2);
  EXPECT_EQ(sink.samples[2].time.timeText(), "12:00:00");
  // Elapsed: the stored 1 h, plus one interval.
  EXPECT_EQ(fromDaysHoursMinutes(sink.samples[2].cycleTimeMs), 2 * 3'600'000);
  ASSERT_TRUE(sink.processes[0].end.has_value());
  // The closing record adds no sample. The end takes the time of the newest stored sample, 12:00.
  EXPECT_EQ(sink.processes[0].end->timeText(), "12:00:00");
}

TEST(PageImport, PagesWithoutProcessDataStoreNothing) {
  PageWriter p(0);
  p.sample(0x84, 700, 100, 50, 0);
  // With byte 0 changed from the writer's 15 to 14, the page counts as having no process data, yet
  // the call still returns 0.
  p.bytes[0] = 14;
  MemorySink sink;
  ImportState state;
  EXPECT_EQ(importPage(sink, p.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, state), 0);
  EXPECT_TRUE(sink.processes.isEmpty());
  EXPECT_TRUE(sink.samples.isEmpty());
}

TEST(PageImport, ThawingModeSwapsChamberAndSmokeInPhaseTwo) {
  PageWriter p(0);
  p.cycle(1, 2, 1, 0, 0, 0);
  p.sample(0x84, 111, 0, 0, 222);
  MemorySink sink;
  ImportState state;
  PageContext ctx{4};
  ctx.thawingMode = true;
  ASSERT_EQ(importPage(sink, p.bytes, DuplicateRule::MatchByLastProcess, ctx, state), 0);
  // In thawing mode and phase 2, the chamber comes from the smoke field (222 tenths gives 22.2)
  // and smoke gets the chamber value 111.
  EXPECT_DOUBLE_EQ(sink.samples[0].chamber, 22.2);
  EXPECT_EQ(sink.samples[0].smoke, 111);
}

TEST(PageImport, APageReadAgainStoresOnlyItsNewSamples) {
  // The controller was still filling the page at the first read.
  PageWriter page(0, 2);
  page.cycle(1, 1, 1, 0, 800, 0x02);
  page.sample(0x84, 700, 100, 50, 0);
  for (int i = 0; i < 3; ++i) page.sample(0x04, 701 + i, 100, 50, 0);
  MemorySink sink;
  ImportState state;
  ASSERT_EQ(importPage(sink, page.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, state), 0);
  for (int i = 0; i < 3; ++i) page.sample(0x04, 710 + i, 100, 50, 0);
  ASSERT_EQ(importPage(sink, page.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, state), 0);
  // A third read of the unchanged bytes must add nothing.
  ASSERT_EQ(importPage(sink, page.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, state), 0);
  // The next page goes on where the stored samples end.
  PageWriter next(14, 2);
  next.sample(0x04, 720, 100, 50, 0);
  ASSERT_EQ(importPage(sink, next.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, state), 0);

  ASSERT_EQ(sink.processes.size(), 1);
  ASSERT_EQ(sink.samples.size(), 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // Sample i lies 2·i minutes after 10:00 across three reads and two pages, with no gap and no
    // repeat.
    EXPECT_EQ(sink.samples[i].time.timeText(), QStringLiteral("10:%1:00").arg(2 * i, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(fromDaysHoursMinutes(sink.samples[i].cycleTimeMs), 2 * i * 60'000LL);
    EXPECT_EQ(sink.samples[i].alarmStatus, i == 0 ? 1 : 0);
  }
  // The seventh stored sample is the first page's last one, written with 712 tenths.
  EXPECT_DOUBLE_EQ(sink.samples[6].chamber, 71.2);
}

TEST(PageImport, AClosingRecordAloneOnItsPageEndsTheProcessAtItsNewestSample) {
  MemorySink sink;
  ImportState state;  // one program run, other controllers' pages between
  PageWriter first(0, 2);
  first.sample(0x84, 700, 100, 50, 0);
  first.sample(0x04, 700, 100, 50, 0);
  first.sample(0x04, 700, 100, 50, 0);
  ASSERT_EQ(importPage(sink, first.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, state), 0);
  // A page from another controller, with program 5 and its own sequence, comes between the reads.
  PageWriter other(30, 1, 0x0900);
  other.sample(0x84, 600, 100, 50, 0);
  other.sample(0x04, 600, 100, 50, 0);
  ASSERT_EQ(importPage(sink, other.bytes, DuplicateRule::MatchByLastProcess, PageContext{5}, state), 0);

  PageWriter closing(6, 2);
  closing.sample(0x00, 700, 100, 50, 0);
  // The closing page is imported once with the shared state and once with an empty one. Both must
  // end the first process at its newest sample, 10:04, and leave the other process open.
  for (ImportState fresh : {state, ImportState{}}) {  // also after a new start of the program
    ASSERT_EQ(importPage(sink, closing.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, fresh), 0);
    ASSERT_TRUE(sink.processes[0].end.has_value());
    EXPECT_EQ(sink.processes[0].end->dateTimeText(), "2026-12-13 10:04:00");
    EXPECT_FALSE(sink.processes[1].end.has_value());
  }
}

TEST(PageImport, APageCutOffByAnInterruptIsReportedAsNotStored) {
  PageWriter page(0, 2);
  page.sample(0x84, 700, 100, 50, 0);
  page.sample(0x04, 700, 100, 50, 0);
  std::atomic<bool> interrupt{true};
  PageContext ctx{4};
  ctx.interrupt = &interrupt;
  MemorySink sink;
  ImportState state;
  // With the flag already set, the page is reported as failed.
  EXPECT_EQ(importPage(sink, page.bytes, DuplicateRule::MatchByLastProcess, ctx, state), kImportPageFailed);
}

// The older model follows the same calendar as the ring: a page whose start
// does not exist is a real process, dated 1 January 2000, 00:00.
TEST(PageImport, APageWithAnImpossibleStartKeepsItsProcessAt2000) {
  PageWriter page(0, 2);
  page.bytes[3] = 2;  // 30 February
  page.bytes[4] = 30;
  page.sample(0x84, 700, 100, 50, 0);
  page.sample(0x04, 701, 100, 50, 0);
  MemorySink sink;
  ImportState state;
  // On the second read the process dated 2000 must be found again, and nothing new is stored.
  for (int read = 0; read < 2; ++read) {
    ASSERT_EQ(importPage(sink, page.bytes, DuplicateRule::MatchByLastProcess, PageContext{4}, state), 0);
    ASSERT_EQ(sink.processes.size(), 1);
    EXPECT_EQ(sink.processes[0].row.start.dateTimeText(), "2000-01-01 00:00:00");
    ASSERT_EQ(sink.samples.size(), 2);
    // One 2-minute interval after the fallback start.
    EXPECT_EQ(sink.samples[1].time.dateTimeText(), "2000-01-01 00:02:00");
    EXPECT_DOUBLE_EQ(sink.samples[1].chamber, 70.1);
  }
}

TEST(DaysHoursMinutes, RoundTripAndTheDayLimit) {
  // 26 h 5 min packs as 1 day 2 h 5 min in the hour, minute and second places. The reverse call
  // restores it.
  EXPECT_EQ(toDaysHoursMinutes(((26 * 60) + 5) * 60'000LL), ((1 * 60 + 2) * 60 + 5) * 1000);
  EXPECT_EQ(fromDaysHoursMinutes(((1 * 60 + 2) * 60 + 5) * 1000), ((26 * 60) + 5) * 60'000LL);
  // 30 days is above the day limit, and the day place holds 23.
  EXPECT_EQ(toDaysHoursMinutes(30 * DateTime::kMsPerDay) / 3'600'000, 23);
}
