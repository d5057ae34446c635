// Which dump files a re-import over a time range takes, from their names
// alone.
#include "store/registration/dumpselection.h"

#include <gtest/gtest.h>

#include "store/registration/dumpfile.h"
#include "tests/support/testdirs.h"

using registration::DumpSelection;
using registration::selectDumpFiles;

namespace {

// Checks how dump file names are turned into times and selected for re-import: the time is read by
// character position from the part before the first underscore, the controller number from between
// the underscores, and selectDumpFiles keeps the names in range and, when set, of one controller,
// in input order and up to a limit. dumpFilesIn lists a folder's .log files in any case, sorted by
// name. The helper at builds the expected times; its parts must form a valid date and time.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::fromParts(y, mo, d, h, mi, s).value();
}

TEST(DumpFileTime, ReadByPositionBeforeTheFirstUnderscore) {
  struct Case {
    const char* name;
    std::optional<DateTime> time;
  };
  const Case cases[] = {
      {"2026-12-13 233530_2_.log", at(2026, 12, 13, 23, 35, 30)},
      {"/var/kwz/2026-12-13 233530_2_.LOG", at(2026, 12, 13, 23, 35, 30)},
      {"2004-03-17 1425_3_.log", at(2004, 3, 17, 14, 25)},      // an older name, no seconds
      {"2004-03-17 14257_3_.log", at(2004, 3, 17, 14, 25, 7)},  // one digit of seconds
      {"2004-03-17 142506 kopia_3_.log", at(2004, 3, 17, 14, 25, 6)},
      {"2004.03.17-142506_3_.log", at(2004, 3, 17, 14, 25, 6)},  // the separators are not read
      {"2004-03-17 142_3_.log", std::nullopt},                   // too short
      {"2004-03-17 14x506_3_.log", std::nullopt},
      {"2004-03-17 +42506_3_.log", std::nullopt},
      {"2023-02-30 120000_3_.log", std::nullopt},  // no such day
      {"2023-01-01 250000_3_.log", std::nullopt},  // no such hour
      {"kwz-trace.log", std::nullopt},
  };
  // Seconds may have two, one or no digits; other separators are skipped, but a non-digit in a
  // digit position, a short name, or an impossible date or hour gives no time.
  for (const Case& c : cases) EXPECT_EQ(registration::timeOfDumpFile(QString::fromUtf8(c.name)), c.time) << c.name;
}

TEST(DumpSelection, AnHourRangeTakesTheNamesWithinItBothEndsIncluded) {
  const QStringList names{"2026-12-13 095959_2_.log",  "2026-12-13 100000_2_.log", "2026-12-13 103000_3_.log",
                          "2026-12-13 1045_2_.log",    "2026-12-13 110000_2_.log", "2026-12-13 110001_2_.log",
                          "2026-12-14 103000_2_.log",  "2026-12-13 103000.log",    "2026-12-13 103000_x_.log",
                          "2026-12-13 103000_-1_.log", "2026-12-13 103000_0_.log", "dziennik_2_.log"};
  DumpSelection hour;
  hour.from = at(2026, 12, 13, 10);
  hour.to = at(2026, 12, 13, 11);
  // Both range ends are included; names without a numeric, non-negative controller number are left
  // out, though 0 counts, and the result keeps the input order.
  EXPECT_EQ(selectDumpFiles(names, hour),
            (QStringList{"2026-12-13 100000_2_.log", "2026-12-13 103000_3_.log", "2026-12-13 1045_2_.log",
                         "2026-12-13 110000_2_.log", "2026-12-13 103000_0_.log"}));

  hour.controller = 2;
  // With a controller set, only names carrying that number are taken.
  EXPECT_EQ(selectDumpFiles(names, hour),
            (QStringList{"2026-12-13 100000_2_.log", "2026-12-13 1045_2_.log", "2026-12-13 110000_2_.log"}));
  hour.controller = 7;
  EXPECT_TRUE(selectDumpFiles(names, hour).isEmpty());

  // A name whose time cannot be read stands at time 0.
  DumpSelection fromTheStart;
  fromTheStart.to = at(2026, 12, 13, 9);
  // An unbounded start with an end at 9:00 takes only the name whose time cannot be read, as it
  // counts as time 0; 09:59:59 is already after the end.
  EXPECT_EQ(selectDumpFiles(names, fromTheStart), QStringList{"dziennik_2_.log"});

  DumpSelection backwards;
  backwards.from = hour.to;
  backwards.to = hour.from;
  // A start after the end selects nothing.
  EXPECT_TRUE(selectDumpFiles(names, backwards).isEmpty());
}

TEST(DumpSelection, AtMostTheLimitIsTakenCountingOnlyNamesTaken) {
  const DateTime start = at(2026, 1, 1);
  QStringList names;
  // Names outside the range first: they do not use up the limit.
  for (int i = 0; i < 5; ++i) names.append(registration::dumpFileName(start.addMs(-1000 * (i + 1)), 1));
  const int inRange = registration::kVerificationFileLimit + 5;
  // Names one second apart, controllers cycling 1, 2, 3, following the five out-of-range ones.
  for (int i = 0; i < inRange; ++i) names.append(registration::dumpFileName(start.addMs(1000LL * i), 1 + i % 3));

  DumpSelection s;
  s.from = start;
  s.to = start.addDays(1);
  const QStringList taken = selectDumpFiles(names, s);
  ASSERT_EQ(taken.size(), registration::kVerificationFileLimit);
  // The first five names are out of range, so the taken run starts at index 5 and ends at 4 +
  // limit.
  EXPECT_EQ(taken.first(), names.at(5));
  EXPECT_EQ(taken.last(), names.at(4 + registration::kVerificationFileLimit));

  s.limit = 0;  // no bound
  EXPECT_EQ(selectDumpFiles(names, s).size(), inRange);
  s.limit = 3;
  s.controller = 2;
  // Controller 2 falls on i = 1, 4, 7, the names at 5 + i: indexes 6, 9 and 12; the limit stops
  // after three.
  EXPECT_EQ(selectDumpFiles(names, s), (QStringList{names.at(6), names.at(9), names.at(12)}));
}

TEST(DumpSelection, TheFolderGivesItsLogFilesInAnyLetterCaseSortedByName) {
  testing_support::TempDir dir;
  for (const char* name : {"2026-12-13 233530_2_.log", "2026-12-13 101500_1_.LOG", "2026-12-13 101500_1_.log.pending",
                           "2026-12-12 080000_3_.Log", "notatki.txt"})
    testing_support::writeFile(dir.path(QString::fromUtf8(name)), QByteArray(4, 'x'));
  // .log in any letter case is listed, a longer suffix or other extension is not, and the listing
  // sorts by name, so the earlier date comes first.
  EXPECT_EQ(registration::dumpFilesIn(dir.path()),
            (QStringList{"2026-12-12 080000_3_.Log", "2026-12-13 101500_1_.LOG", "2026-12-13 233530_2_.log"}));
}

}  // namespace
