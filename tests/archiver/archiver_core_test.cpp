/*
 * Tests the archiver's date arithmetic, its condition entries and SQL filter building, and whole
 * runs over a generated station. The pure functions are checked against tables of cases.
 * ArchiveRunTest builds a plant holding a year of data from 1 June 2023, plans a run for a given
 * day and runs it. Its tests then compare the contents of the working and archive databases before
 * and after the run: nothing may be lost or doubled, the split must fall at the threshold date,
 * and failed or skipped runs must leave no archive behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "archiver/core/archiverun.h"
#include "archiver/core/conditions.h"
#include "archiver/core/runplan.h"
#include "archiver/core/selection.h"
#include "common/messages.h"
#include "store/engine/database.h"
#include "tests/archiver/plant.h"
#include "tests/link/qtprint.h"
#include "tests/support/testdirs.h"

namespace {

using namespace archiver;
using archiver_testing::contentOf;
using archiver_testing::makePlant;

// Test data are built only from valid dates, so value() is always given one here.
DateTime day(int y, int m, int d) { return DateTime::fromParts(y, m, d).value(); }

TEST(ArchiveSelection, CutAndThreshold) {
  struct Case {
    DateTime today;
    int days;
    bool round;
    DateTime cut;
  };
  // With rounding, the cut goes back to the last day of the month before: 2024-06-20 minus 30 days
  // is 2024-05-21, rounded to 2024-04-30. 2024-05-31 minus 30 is 2024-05-01, which stays.
  // 2024-03-30 minus 0 rounds to 2024-02-29.
  const Case cases[] = {
      {day(2024, 6, 20), 30, true, day(2024, 4, 30)},   // back to the end of April
      {day(2024, 5, 31), 30, true, day(2024, 5, 1)},    // the 1st stays the 1st
      {day(2024, 6, 20), 30, false, day(2024, 5, 21)},  // no rounding
      {day(2024, 3, 30), 0, true, day(2024, 2, 29)},    // leap year
  };
  for (const Case& c : cases) {
    // Each today is moved to 15:00, so the expected cuts also show that the time of day does not
    // move the cut.
    const DateTime cut = cutDate(c.today.addMs(15 * 3'600'000LL), c.days, c.round);
    EXPECT_EQ(cut, c.cut) << c.today.dateText().toStdString() << " " << c.days;
  }
  // The threshold is the day after the cut, the first day that stays.
  EXPECT_EQ(thresholdDate(day(2024, 4, 30)), day(2024, 5, 1));
  // The folder name joins the first and the cut day as yymmdd after a fixed prefix.
  EXPECT_EQ(archiveFolderName(day(1999, 12, 31), day(2024, 4, 30)), QStringLiteral("brevaldm991231_240430"));
}

TEST(ArchiveSelection, WorthRunningNeedsBothMinimums) {
  ArchiveSettings s;
  s.minRemaining = 10;
  s.minArchived = 5;
  // The first number is the total N and the second the archived n. A run needs n > minArchived and
  // N - n >= minRemaining.
  EXPECT_FALSE(worthRunning({0, 0, {}}, s));
  EXPECT_TRUE(worthRunning({100, 6, {}}, s));
  // 5 archived equals minArchived 5, and the rule needs more than that.
  EXPECT_FALSE(worthRunning({100, 5, {}}, s));  // not more than the minimum archived
  EXPECT_TRUE(worthRunning({16, 6, {}}, s));    // exactly the minimum stays
  EXPECT_FALSE(worthRunning({15, 6, {}}, s));   // fewer would stay
}

TEST(ArchiveConditions, ThresholdValueAndText) {
  struct Case {
    const char* cell;
    bool threshold;
    const char* text;
  };
  // Only the exact marker ending in '>', optionally with a '#' part, counts as the threshold, and
  // a marker gives no text. Any other cell is taken as plain text.
  const Case cases[] = {{"&DATA_PROGOWA>", true, ""}, {"&DATA_PROGOWA#dzień>", true, ""}, {"&INNE>", false, ""},
                        {"&DATA_PROGOWA", false, ""}, {"12345678", false, "12345678"},    {"", false, ""}};
  for (const Case& c : cases) {
    const ConditionValue v = conditionValue(QString::fromUtf8(c.cell));
    EXPECT_EQ(v.threshold, c.threshold) << c.cell;
    EXPECT_EQ(v.text, QString::fromUtf8(c.text)) << c.cell;
  }
  const auto row = parseCondition(QStringLiteral("000DataGodzina;&DATA_PROGOWA>;>=;AND;;;;;"));
  ASSERT_TRUE(row);
  // The threshold marker becomes the threshold day written as 'MM/DD/YYYY' inside quotes.
  EXPECT_EQ(conditionText({*row}, day(2024, 5, 1)), QStringLiteral("DataGodzina>='05/01/2024'"));
}

TEST(ArchiveConditions, EntriesRoundTripAndKeepTheirTableWhenOneIsRemoved) {
  Condition c{2,    QStringLiteral("Lp_main"),     QString(),           QString(), QString(),
              true, QStringLiteral("pro_main.db"), QStringLiteral("Lp")};
  // An entry is a three-digit table index followed by the cells joined with ';'; the flag is
  // written as T, and empty cells stay as empty fields.
  EXPECT_EQ(formatCondition(c), QStringLiteral("002Lp_main;;;;T;pro_main.db;Lp;;"));
  EXPECT_EQ(parseCondition(formatCondition(c)), c);
  // Without three leading digits the entry is rejected.
  EXPECT_FALSE(parseCondition(QStringLiteral("a01x;")));
  // A separator typed into a cell cannot move the cells after it.
  Condition odd{
      0, QStringLiteral("Id_procesu"), QStringLiteral("1;2"), QStringLiteral("="), QStringLiteral("AND"), false, {},
      {}};
  // The value holds a ';', yet the operator read back is still "=", so the separator in that cell
  // does not shift the cells after it.
  EXPECT_EQ(parseCondition(formatCondition(odd))->op, QStringLiteral("="));

  const QStringList entries{QStringLiteral("000A;1;=;AND;;;;;"), QStringLiteral("001B;2;=;AND;;;;;"),
                            QStringLiteral("002C;3;=;AND;;;;;"), QStringLiteral("003D;4;=;AND;;;;;")};
  // Removing tables 1 and 2 renumbers the rest, so D, once table 3, becomes table 1.
  const QStringList after = removeTables(entries, {1, 2});
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(conditionsOf(after, 0).first().field, QStringLiteral("A"));
  EXPECT_EQ(conditionsOf(after, 1).first().field, QStringLiteral("D"));
  // Replacing table 1's conditions with none leaves the other indexes as they were, so D stays
  // table 3.
  const QStringList replaced = replaceConditions(entries, 1, {});
  EXPECT_TRUE(conditionsOf(replaced, 1).isEmpty());
  EXPECT_EQ(conditionsOf(replaced, 3).first().field, QStringLiteral("D"));
}

TEST(ArchiveConditions, FilterChecksColumnsAndOperatorsAndBindsValues) {
  const QStringList columns{QStringLiteral("Lp"), QStringLiteral("DataGodzina"), QStringLiteral("Id_procesu")};
  auto rows = [](QString field, QString value, QString op) {
    return QList<Condition>{{0, field, value, op, QStringLiteral("AND"), false, {}, {}}};
  };
  // A field that is not one of the columns is refused, which keeps SQL text out of the identifier.
  EXPECT_FALSE(buildFilter(rows(QStringLiteral("Lp; DROP TABLE x"), QStringLiteral("1"), QStringLiteral("=")), columns,
                           DateTime())
                   .ok());
  // Operators come from a fixed set; LIKE is not in it.
  EXPECT_FALSE(
      buildFilter(rows(QStringLiteral("Lp"), QStringLiteral("1"), QStringLiteral("LIKE")), columns, DateTime()).ok());
  // The column matches without regard to case and is written with the column's own spelling,
  // quoted; the value is bound as a parameter, never put into the SQL.
  const Filter f = buildFilter(rows(QStringLiteral("id_procesu"), QStringLiteral("x' OR 1=1 --"), QStringLiteral("<>")),
                               columns, DateTime());
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.sql, QStringLiteral("(\"Id_procesu\" <> ?)"));
  EXPECT_EQ(f.binds, QVariantList{QStringLiteral("x' OR 1=1 --")});
  const Filter t =
      buildFilter(rows(QStringLiteral("DataGodzina"), QStringLiteral("&DATA_PROGOWA>"), QStringLiteral(">=")), columns,
                  day(2024, 5, 1), QStringLiteral("m"));
  EXPECT_EQ(t.sql, QStringLiteral("(m.\"DataGodzina\" >= ?)"));
  EXPECT_EQ(t.binds, QVariantList{QStringLiteral("2024-05-01 00:00:00.000")});
  // A row with neither value nor operator adds nothing to the filter.
  EXPECT_TRUE(buildFilter(rows(QStringLiteral("Lp"), QString(), QString()), columns, DateTime()).empty());
}

class ArchiveRunTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  // The plant holds 365 days from 2023-06-01, so its data run through 2024-05-30.
  archiver_testing::Plant plant_ = makePlant(dir_.path(QStringLiteral("stacja")), day(2023, 6, 1), 365);

  RunResult runOn(ArchiveSettings s, DateTime today, Plan* planOut = nullptr, QList<int>* steps = nullptr) {
    const Plan plan = planRun(s, today);
    if (planOut) *planOut = plan;
    // Runs that are not planned return a default RunResult, whose ok the callers do not check.
    if (plan.outcome != Plan::Outcome::Run) return {};
    RunJob job{s, plan.folderName, plan.threshold, {}};
    // Only ArchiveStep messages are recorded, with their first number as the step.
    job.progress = [steps](int message, std::int64_t w, std::int64_t) {
      if (steps && message == msg::ArchiveStep) steps->append(static_cast<int>(w));
    };
    return runArchive(job);
  }
};

TEST_F(ArchiveRunTest, AYearSplitsIntoArchiveAndWorkingDatabaseWithNothingLostOrDoubled) {
  const auto before = contentOf(plant_.dataDir());
  const auto databaseSize = [](const QString& dir) {
    return QFileInfo(dir + QStringLiteral("/") + QString::fromLatin1(store::Database::kFileName)).size();
  };
  const qint64 sizeBefore = databaseSize(plant_.dataDir());
  ArchiveSettings s = plant_.settings();
  s.daysToKeep = 30;
  Plan plan;
  QList<int> steps;
  const RunResult r = runOn(s, day(2024, 6, 20), &plan, &steps);
  ASSERT_EQ(plan.outcome, Plan::Outcome::Run);
  // With 30 days kept on 2024-06-20 the cut is 2024-04-30, and the plant starts 2023-06-01.
  EXPECT_EQ(plan.folderName, QStringLiteral("brevaldm230601_240430"));
  ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(steps, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(r.archivePath, plant_.archiveDir() + QStringLiteral("/brevaldm230601_240430"));

  const auto kept = contentOf(plant_.dataDir());
  const auto moved = contentOf(r.archivePath + QStringLiteral("/DANE"));
  // Two processes per day for the 335 days from 1 June 2023 to 30 April 2024:
  // 30+31+31+30+31+30+31+31+29+31+30.
  EXPECT_EQ(moved.processes.size(), 2 * 335);  // 1 June 2023 .. 30 April 2024
  EXPECT_EQ(kept.processes.size() + moved.processes.size(), before.processes.size());
  EXPECT_FALSE(kept.processes.intersects(moved.processes));
  for (auto it = moved.processDates.begin(); it != moved.processDates.end(); ++it)
    EXPECT_LT(it.value(), QStringLiteral("2024-05-01")) << it.key();
  for (auto it = kept.processDates.begin(); it != kept.processDates.end(); ++it)
    EXPECT_GE(it.value(), QStringLiteral("2024-05-01")) << it.key();
  EXPECT_EQ(kept.samples.size() + moved.samples.size(), before.samples.size());
  for (auto it = moved.samples.begin(); it != moved.samples.end(); ++it) {
    EXPECT_FALSE(kept.samples.contains(it.key()));
    EXPECT_TRUE(moved.processes.contains(it.value())) << it.key();
  }
  for (auto it = kept.samples.begin(); it != kept.samples.end(); ++it)
    EXPECT_TRUE(kept.processes.contains(it.value())) << it.key();

  // Both are packed: the working database keeps a twelfth of the processes
  // and the archive the rest, and each file shrinks with its share.
  EXPECT_LT(databaseSize(plant_.dataDir()), sizeBefore / 3);
  EXPECT_LT(databaseSize(r.archivePath + QStringLiteral("/DANE")), sizeBefore);

  // The rest of the station goes along: files, other tables, other data files.
  EXPECT_TRUE(QFile::exists(r.archivePath + QStringLiteral("/syscnf.dat")));
  EXPECT_TRUE(QFile::exists(r.archivePath + QStringLiteral("/DANE/notatki.txt")));
  EXPECT_FALSE(QFile::exists(plant_.dataDir() + QStringLiteral("/") + QString::fromLatin1(kPendingFile)));
  const QString log = QString::fromUtf8(testing_support::readFile(plant_.root + QStringLiteral("/arch_log.Log")));
  EXPECT_TRUE(log.startsWith(QStringLiteral("Raport błędów archiwizacji z dnia: ")));
  // 670 processes go to the archive; 60 stay, two per day from 1 to 30 May.
  EXPECT_TRUE(log.contains(QStringLiteral("Tabela pro_main: w archiwum 670, usunięto z bazy 670, pozostało 60")));
  EXPECT_TRUE(log.contains(QStringLiteral("Warunki pro_main: DataGodzina>='05/01/2024'")));
  EXPECT_TRUE(log.endsWith(QStringLiteral("KONIEC RAPORTU\n\n")));
}

TEST_F(ArchiveRunTest, TooFewLeftMeansNothingIsCopied) {
  ArchiveSettings s = plant_.settings();
  s.daysToKeep = 30;
  // The process at the cut counts as archived in N - n: 61 by that count.
  s.minRemaining = 62;
  Plan plan;
  runOn(s, day(2024, 6, 20), &plan);
  EXPECT_EQ(plan.outcome, Plan::Outcome::NothingToDo);
  EXPECT_TRUE(archiver_testing::archivesIn(plant_.archiveDir()).isEmpty());
  // A process table that does not exist is reported on its own, not as nothing to do.
  s.processTable = QStringLiteral("brak.db");
  runOn(s, day(2024, 6, 20), &plan);
  EXPECT_EQ(plan.outcome, Plan::Outcome::NoProcessTable);
}

TEST_F(ArchiveRunTest, AConditionTheArchiveCannotApplyLeavesTheWorkingDatabaseUntouched) {
  const auto before = contentOf(plant_.dataDir());
  ArchiveSettings s = plant_.settings();
  s.daysToKeep = 30;
  // A condition on a column the table lacks fails the run before the working database is changed.
  s.conditions.append(QStringLiteral("001NieMaPola;1;=;AND;;;;;"));
  const RunResult r = runOn(s, day(2024, 6, 20));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.archivePath.isEmpty());
  EXPECT_TRUE(archiver_testing::archivesIn(plant_.archiveDir()).isEmpty());
  // No unfinished .part folder may be left behind either.
  EXPECT_TRUE(QDir(plant_.archiveDir()).entryList({QStringLiteral("*.part")}, QDir::Dirs).isEmpty());
  const auto after = contentOf(plant_.dataDir());
  EXPECT_EQ(after.processes, before.processes);
  EXPECT_EQ(after.samples, before.samples);
  ASSERT_FALSE(r.errors.isEmpty());
  EXPECT_TRUE(r.errors.first().contains(QStringLiteral("NieMaPola")));
}

TEST_F(ArchiveRunTest, ATakenNameGetsAnotherTheArchiveIsNeverCopiedIntoItselfAndAProcessWithoutDateStays) {
  QDir().mkpath(plant_.archiveDir() + QStringLiteral("/brevaldm230601_240430"));
  // An empty folder with the planned name and a .part left by a killed run.
  QDir().mkpath(plant_.archiveDir() + QStringLiteral("/brevaldm230601_240430.part/DANE"));  // a killed run's
  {
    store::Database db(plant_.dataDir());
    // A process without a date, which no date condition selects.
    db.exec(QStringLiteral("INSERT INTO pro_main (Id_sterownika, DataGodzina) VALUES (1, NULL)"));
    db.closeConnection();
  }
  const auto before = contentOf(plant_.dataDir());
  ArchiveSettings s = plant_.settings();
  s.daysToKeep = 30;
  s.files = {QStringLiteral(".")};  // the whole program directory, the archives inside it too
  const RunResult r = runOn(s, day(2024, 6, 20));
  ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
  // The taken name gets " (2)" added, and the empty folder with the base name is left untouched.
  EXPECT_EQ(r.archivePath, plant_.archiveDir() + QStringLiteral("/brevaldm230601_240430 (2)"));
  EXPECT_TRUE(QFileInfo::exists(r.archivePath + QStringLiteral("/stacja/syscnf.dat")));
  // The live database goes only through the engine's copy, into DANE.
  EXPECT_FALSE(QFileInfo::exists(r.archivePath + QStringLiteral("/stacja/DANE")));
  EXPECT_TRUE(QDir(plant_.archiveDir() + QStringLiteral("/brevaldm230601_240430")).isEmpty());
  // The leftover .part folder is removed during the run.
  EXPECT_FALSE(QFileInfo::exists(plant_.archiveDir() + QStringLiteral("/brevaldm230601_240430.part")));
  const auto kept = contentOf(plant_.dataDir());
  const auto moved = contentOf(r.archivePath + QStringLiteral("/DANE"));
  EXPECT_EQ(kept.processes.size() + moved.processes.size(), before.processes.size());
  EXPECT_FALSE(kept.processes.intersects(moved.processes));
  bool undatedKept = false;
  // The archive folder inside the copied program directory is not copied into the new archive.
  EXPECT_FALSE(QFileInfo::exists(r.archivePath + QStringLiteral("/stacja/ARCH")));
  // A kept process with an empty date shows the undated row stayed in the working database.
  for (auto it = kept.processDates.begin(); it != kept.processDates.end(); ++it) undatedKept |= it.value().isEmpty();
  EXPECT_TRUE(undatedKept);
}

}  // namespace
