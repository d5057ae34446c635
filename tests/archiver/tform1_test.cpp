// The archiver's window driven offscreen: its modes, the lists and the
// condition grid of its settings, and runs started as wkwz starts them.
#include "archiver/tform1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>

#include "archiver/core/conditions.h"
#include "common/clock.h"
#include "common/dialogs.h"
#include "tests/archiver/plant.h"
#include "tests/link/qtprint.h"
#include "tests/support/testdirs.h"

namespace {

using archiver::TForm1;

DateTime day(int y, int m, int d) { return DateTime::fromParts(y, m, d).value(); }

// The fixture builds a plant of 120 days from 1 January 2024, with two processes a day and four
// samples each. It fixes the clock at 2024-06-20 09:00 and scripts the dialogs, both for the
// test's lifetime.
class ArchiverWindowTest : public ::testing::Test {
 protected:
  ArchiverWindowTest() : clock_(day(2024, 6, 20).addMs(9 * 3'600'000LL)), useClock_(&clock_), useDialogs_(&dialogs_) {}

  // The plant's settings written where the window reads them.
  std::unique_ptr<TForm1> window(TForm1::Mode mode, ArchiveSettings s) {
    // The settings are saved before the window is built, because the window reads them from the
    // settings path.
    EXPECT_TRUE(s.save(plant_.settingsPath()));
    return std::make_unique<TForm1>(mode, plant_.settingsPath());
  }

  QString lastText() const {
    const QStringList t = dialogs_.texts();
    // Returns an empty QString when no dialog was shown.
    return t.isEmpty() ? QString() : t.last();
  }

  // Pumps events in 20 ms slices until the window finishes or 20 s pass; callers check finished()
  // afterwards.
  static void waitFor(TForm1& w) {
    QElapsedTimer t;
    t.start();
    while (!w.finished() && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  testing_support::TempDir dir_;
  // dir_ is declared before plant_, so it exists when this initializer calls dir_.path().
  archiver_testing::Plant plant_ =
      archiver_testing::makePlant(dir_.path(QStringLiteral("stacja")), day(2024, 1, 1), 120, 2, 4);
  TestClock clock_;
  ScopedClock useClock_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_;
};

// The argument after the program name picks the mode: "/M" runs, "/sm" opens the settings, and
// "/U" opens the settings page. No argument or any other argument is refused.
TEST(ArchiverWindowMode, OnlyTheThreeStartsAreAccepted) {
  const QString p = QStringLiteral("arc_kwz");
  EXPECT_EQ(TForm1::modeOf({p, QStringLiteral("/M")}), TForm1::Mode::Run);
  EXPECT_EQ(TForm1::modeOf({p, QStringLiteral("/sm")}), TForm1::Mode::Settings);
  EXPECT_EQ(TForm1::modeOf({p, QStringLiteral("/U")}), TForm1::Mode::SettingsPage);
  EXPECT_EQ(TForm1::modeOf({p}), TForm1::Mode::Refused);
  EXPECT_EQ(TForm1::modeOf({p, QStringLiteral("/X")}), TForm1::Mode::Refused);
  EXPECT_EQ(TForm1::refusalText(), QStringLiteral("Brevald \r\nNie jest przeznaczony do samodzielnego uruchamiania !"));
  EXPECT_EQ(TForm1::caption(), QStringLiteral("Brevald  1.22"));
}

TEST_F(ArchiverWindowTest, EmptyNamesShowTheProcessTableDefaultsAndTheDaysGiveTheDate) {
  ArchiveSettings s = plant_.settings();
  s.processTable.clear();
  s.processIndex.clear();
  s.processDateField.clear();
  auto w = window(TForm1::Mode::Settings, s);
  EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("ed_ProcesyMain"))->text(), QStringLiteral("pro_main.db"));
  EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("ed_procesyIndex"))->text(), QStringLiteral("ind_data"));
  EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("ed_procesyDateField"))->text(), QStringLiteral("DataGodzina"));
  EXPECT_FALSE(w->saveEnabled());
  // Thirty days before the test clock's 20 June gives 21 May 2024 in the date field, and it also
  // enables saving.
  w->setDays(30);
  EXPECT_TRUE(w->saveEnabled());
  EXPECT_EQ(w->findChild<QDateEdit*>(QStringLiteral("de_data"))->date(), QDate(2024, 5, 21));
  ASSERT_TRUE(w->save());
  ArchiveSettings back;
  ASSERT_TRUE(back.load(plant_.settingsPath()));
  EXPECT_EQ(back.daysToKeep, 30);
  EXPECT_EQ(back.processTable, QStringLiteral("pro_main.db"));
  EXPECT_EQ(back.conditions, s.conditions);
}

// The three leading digits of a condition give its table's index. Removing kom.db at index 1 drops
// "001X…" and renumbers "002Lp_main…" to 001, while DataGodzina stays at 000.
TEST_F(ArchiverWindowTest, RemovingFromTheListsWarnsAndKeepsEachConditionWithItsTable) {
  ArchiveSettings s = plant_.settings();
  s.files.clear();
  s.tables = {QStringLiteral("pro_main.db"), QStringLiteral("kom.db"), QStringLiteral("pro_data.db")};
  s.conditions = {QStringLiteral("000DataGodzina;&DATA_PROGOWA>;>=;AND;;;;;"), QStringLiteral("001X;1;=;AND;;;;;"),
                  QStringLiteral("002Lp_main;;;;T;pro_main.db;Lp;;")};
  auto w = window(TForm1::Mode::Settings, s);
  // An empty file list and an empty table selection give two different warnings, and neither
  // removes anything.
  EXPECT_FALSE(w->removeSelectedFiles());
  EXPECT_EQ(lastText(), QStringLiteral("Lista jest pusta. Brak pozycji do usunięcia !"));
  EXPECT_FALSE(w->removeSelectedTables());
  EXPECT_EQ(lastText(), QStringLiteral("Nie wybrałeś pozycji do usunięcia !"));
  // The conditions are reachable only while exactly one table is selected.
  w->selectTables({0, 1});
  EXPECT_FALSE(w->conditionsEnabled());
  w->selectTables({1});
  EXPECT_TRUE(w->conditionsEnabled());
  ASSERT_TRUE(w->removeSelectedTables());
  ASSERT_TRUE(w->save());
  ArchiveSettings back;
  ASSERT_TRUE(back.load(plant_.settingsPath()));
  EXPECT_EQ(back.tables, (QStringList{QStringLiteral("pro_main.db"), QStringLiteral("pro_data.db")}));
  EXPECT_EQ(archiver::conditionsOf(back.conditions, 1).first().field, QStringLiteral("Lp_main"));
  EXPECT_EQ(archiver::conditionsOf(back.conditions, 0).first().field, QStringLiteral("DataGodzina"));
  EXPECT_EQ(back.conditions.size(), 2);
}

TEST_F(ArchiverWindowTest, TheConditionGridReusesItsEmptyRowStopsAtOneHundredAndStoresOnReturn) {
  ArchiveSettings s = plant_.settings();
  auto w = window(TForm1::Mode::Settings, s);
  w->selectTables({0});
  ASSERT_TRUE(w->openConditions());
  EXPECT_EQ(w->currentPage(), TForm1::PageConditions);
  EXPECT_EQ(w->gridRow(0), (QStringList{QStringLiteral("DataGodzina"), QStringLiteral("&DATA_PROGOWA>"),
                                        QStringLiteral(">="), QStringLiteral("AND"), QString(), QString(), QString()}));
  w->selectConditionRow(0);
  // 4 is the index of ">=" in the operator list.
  EXPECT_EQ(w->conditionFields().op, 4);  // ">=" by its place in the list
  // Removing the only row empties it instead of deleting it, so one row remains.
  w->removeConditionRow();                // the only row is emptied
  EXPECT_EQ(w->conditionRows(), 1);
  w->setConditionFields({QStringLiteral("Id_procesu"), QStringLiteral("1"), 2, 0, false, {}, {}});
  // A new condition goes into the empty first row instead of appending a row.
  ASSERT_TRUE(w->addConditionRow());
  EXPECT_EQ(w->conditionRows(), 1);  // the empty first row taken
  EXPECT_EQ(w->gridRow(0).first(), QStringLiteral("Id_procesu"));
  int added = 0;
  while (w->addConditionRow()) ++added;
  // Adding stops when the grid, heading row included, reaches kMaxGridRows. The first row was
  // already filled, so kMaxGridRows - 2 additions succeed.
  EXPECT_EQ(w->conditionRows(), TForm1::kMaxGridRows - 1);  // with the heading row, 100
  EXPECT_EQ(added, TForm1::kMaxGridRows - 2);
  // Returning writes the grid into the settings for table 0 only; the condition the defaults hold
  // for table 1 is kept.
  w->backFromConditions();
  EXPECT_EQ(w->currentPage(), TForm1::PageTables);
  EXPECT_EQ(archiver::conditionsOf(w->settings().conditions, 0).size(), TForm1::kMaxGridRows - 1);
  EXPECT_EQ(archiver::conditionsOf(w->settings().conditions, 1).size(), 1);  // the other table's kept

  // Leaving an empty grid leaves one empty entry, which makes no condition.
  w->selectTables({0});
  ASSERT_TRUE(w->openConditions());
  while (w->conditionRows() > 1) w->removeConditionRow();
  // Removing the last row again empties it, and the empty row is stored as one entry that gives
  // buildFilter nothing to filter on.
  w->removeConditionRow();
  w->backFromConditions();
  const auto rows = archiver::conditionsOf(w->settings().conditions, 0);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(archiver::buildFilter(rows, {QStringLiteral("Lp")}, DateTime()).empty());
}

TEST_F(ArchiverWindowTest, StartedWithMItRunsTicksEveryStepAndCloses) {
  ArchiveSettings s = plant_.settings();
  s.daysToKeep = 30;
  auto w = window(TForm1::Mode::Run, s);
  w->show();
  // startRun switches to the run page and returns before the run ends, hence the wait.
  ASSERT_TRUE(w->startRun());
  EXPECT_EQ(w->currentPage(), TForm1::PageRun);
  waitFor(*w);
  ASSERT_TRUE(w->finished());
  EXPECT_EQ(w->exitCode(), 0) << lastText().toStdString();
  // The run checks seven steps and hides the window. The test clock records the one-second pause
  // instead of waiting through it.
  EXPECT_EQ(w->checkedSteps().size(), 7);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(archiver_testing::archivesIn(plant_.archiveDir()).size(), 1);
  EXPECT_GE(clock_.sleptMs(), 1000);  // the finished list stays a second
}

TEST_F(ArchiverWindowTest, NothingToArchiveJumpsToTheEndAndNoTableIsAnError) {
  ArchiveSettings s = plant_.settings();
  s.daysToKeep = 30;
  // 100000 is well above the plant's 240 processes, so startRun finishes at once and jumps to
  // "Koniec procesu" without writing an archive.
  s.minArchived = 100000;
  auto w = window(TForm1::Mode::Run, s);
  ASSERT_TRUE(w->startRun());
  EXPECT_TRUE(w->finished());
  EXPECT_EQ(w->exitCode(), 0);
  EXPECT_TRUE(w->checkedSteps().contains(QStringLiteral("Koniec procesu")));
  EXPECT_TRUE(archiver_testing::archivesIn(plant_.archiveDir()).isEmpty());

  // A database directory that does not exist makes startRun fail, show the missing-file message
  // and leave a nonzero exit code.
  s.databaseDir = plant_.root + QStringLiteral("/BRAK");
  auto broken = window(TForm1::Mode::Run, s);
  EXPECT_FALSE(broken->startRun());
  EXPECT_EQ(lastText(), QStringLiteral("Brak pliku procesów. Sprawdź poprawność wprowadzonych danych !"));
  EXPECT_NE(broken->exitCode(), 0);
}

}  // namespace
