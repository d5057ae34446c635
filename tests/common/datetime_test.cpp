/*
 * Checks the DateTime day count, which puts day 0 at 1899-12-30 and keeps the time of day in the
 * fraction, and rejects dates the calendar lacks. It also checks that many small addDays steps add
 * up with no drift, and that the text forms drop milliseconds. Day counts before the epoch must
 * split into the earlier date and a positive time of day, and parse must accept only three exact
 * layouts.
 */
#include <gtest/gtest.h>

#include "common/datetime.h"

TEST(DateTime, EpochAndDayCountsMatchThePcConvention) {
  EXPECT_EQ(DateTime::fromParts(1899, 12, 30)->ms(), 0);
  // 1900-01-01 is two days after 1899-12-30.
  EXPECT_DOUBLE_EQ(DateTime::fromParts(1900, 1, 1)->days(), 2.0);
  // Noon adds half a day to the day count.
  EXPECT_DOUBLE_EQ(DateTime::fromParts(2003, 2, 28, 12)->days(), 37680.5);
  // 2003 is not a leap year, so fromParts returns an empty optional rather than rolling over into
  // March.
  EXPECT_FALSE(DateTime::fromParts(2003, 2, 29).has_value());
  EXPECT_TRUE(DateTime::fromParts(2004, 2, 29).has_value());
  // fromDays is the inverse of days() for the same instant.
  EXPECT_EQ(DateTime::fromDays(37680.5), *DateTime::fromParts(2003, 2, 28, 12));
}

TEST(DateTime, RepeatedIntervalsDoNotDrift) {
  struct Case {
    double step;
    int times;
    std::int64_t expectMs;
  };
  // Steps of one minute and one second, and 0.0007 days, which is 60480 ms: 100000 of those make
  // 6,048,000,000 ms. None of these steps is exact as a double.
  for (const Case c : {Case{1.0 / 1440, 1440 * 30, 30LL * DateTime::kMsPerDay}, Case{0.0007, 100000, 6'048'000'000LL},
                       Case{1.0 / 86400, 86400 * 3, 3LL * DateTime::kMsPerDay}}) {
    const DateTime start = *DateTime::fromParts(2026, 3, 29, 1, 59, 0);
    DateTime t = start;
    // Each step is applied to the previous result, so any error from turning the double into
    // milliseconds would add up over tens of thousands of steps.
    for (int i = 0; i < c.times; ++i) t = t.addDays(c.step);
    EXPECT_EQ(t.ms() - start.ms(), c.expectMs) << c.step;
  }
}

TEST(DateTime, TextForms) {
  const DateTime t = *DateTime::fromParts(2003, 3, 1, 7, 5, 9, 999);
  EXPECT_EQ(t.dateText(), "2003-03-01");
  // The 999 ms are dropped, not rounded, so the seconds stay at 09.
  EXPECT_EQ(t.timeText(), "07:05:09");
  EXPECT_EQ(t.shortTimeText(), "07:05");
  EXPECT_EQ(t.dateTimeText(), "2003-03-01 07:05:09");
  EXPECT_EQ(t.fileStamp(), "2003-03-01 070509");
  // date() keeps the calendar day at midnight.
  EXPECT_EQ(t.date(), *DateTime::fromParts(2003, 3, 1));
  EXPECT_EQ(t.timeOfDayMs(), ((7 * 60 + 5) * 60 + 9) * 1000 + 999);
}

TEST(DateTime, BeforeTheEpochSplitsIntoDateAndTimeCorrectly) {
  const DateTime t = *DateTime::fromParts(1899, 12, 29, 18);
  // Six hours before the epoch is -1 day plus 0.75, that is -0.25.
  EXPECT_DOUBLE_EQ(t.days(), -0.25);
  // Splitting -0.25 by truncation would give 1899-12-30 and a negative time; splitting by floor
  // gives the previous day at 18:00.
  EXPECT_EQ(t.dateText(), "1899-12-29");
  EXPECT_EQ(t.hour(), 18);
}

TEST(DateTime, Parse) {
  EXPECT_EQ(DateTime::parse("2026-12-13"), DateTime::fromParts(2026, 12, 13));
  EXPECT_EQ(DateTime::parse("2026-12-13 08:30"), DateTime::fromParts(2026, 12, 13, 8, 30));
  EXPECT_EQ(DateTime::parse("2026-12-13 08:30:15"), DateTime::fromParts(2026, 12, 13, 8, 30, 15));
  // Rejected are an impossible date, another field order, hour 25, empty text and trailing
  // characters.
  for (const char* bad : {"2026-02-30", "13.12.2026", "2026-12-13 25:00", "", "2026-12-13x"})
    EXPECT_FALSE(DateTime::parse(bad).has_value()) << bad;
}
