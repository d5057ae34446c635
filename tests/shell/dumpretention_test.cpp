// Old dump files are removed at start-up by the date in their names; every
// other file of the folder stays.
#include "store/download/dumpretention.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "store/download/pendingdumps.h"
#include "store/registration/dumpfile.h"
#include "tests/support/testdirs.h"

namespace {

const DateTime kNow = DateTime::fromParts(2024, 3, 1, 12, 0).value();

TEST(DumpRetention, OnlyDumpsNamedBeforeSixtyDaysAgoGo) {
  struct Case {
    QString name;
    bool pending;
    bool deleted;
  };
  const Case cases[] = {
      {registration::dumpFileName(kNow.addDays(-61), 3), false, true},
      {registration::dumpFileName(kNow.addDays(-60).addMs(-1000), 12), false, true},
      {registration::dumpFileName(kNow.addDays(-59), 3), false, false},
      {registration::dumpFileName(kNow.addDays(-60).addMs(1000), 3), false, false},
      {QStringLiteral("2023-01-01 120000_7_.LOG"), false, true},   // copied from an older station
      {QStringLiteral("kwz-trace.log"), false, false},             // not a dump
      {QStringLiteral("2000-01-01 notes.log"), false, false},      // sorts before the limit, yet no dump
      {QStringLiteral("2023-02-30 120000_3_.log"), false, false},  // no such day
      {QStringLiteral("2023-01-01 250000_3_.log"), false, false},  // no such hour
      {QStringLiteral("2023-01-01 120000_x_.log"), false, false},  // no controller number
      {QStringLiteral("2023-01-01 120000_4_.log"), true, false},   // its import has not gone in
  };
  testing_support::TempDir dir;
  for (const Case& c : cases) {
    testing_support::writeFile(dir.path(c.name), QByteArray(16, 'x'));
    if (c.pending) {
      ASSERT_TRUE(store::markPending(dir.path(c.name), QStringLiteral("TYP: pvx372")));
    }
  }

  const store::DumpRetentionResult result = store::deleteOldDumps(dir.path(), kNow);

  QStringList expected;
  for (const Case& c : cases) {
    EXPECT_EQ(QFile::exists(dir.path(c.name)), !c.deleted) << c.name.toStdString();
    if (c.deleted) expected << c.name;
  }
  EXPECT_EQ(QFile::exists(store::pendingMarkOf(dir.path(QStringLiteral("2023-01-01 120000_4_.log")))), true);
  QStringList deleted = result.deleted;
  deleted.sort();
  expected.sort();
  EXPECT_EQ(deleted, expected);
  EXPECT_TRUE(result.failed.isEmpty());
}

}  // namespace
