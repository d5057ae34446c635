// On-line registration by the monitor: one sample per set interval into a
// process of its own, a new process when the controller starts another,
// for every controller read (not only those on the page shown), and the
// same process continued across a closing and reopening of the window.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "tests/controllers/monitor_fixture.h"

namespace {

constexpr std::int64_t kMinute = 60'000;

class MonitorOnlineTest : public controllers_testing::MonitorTest {
 protected:
  MonitorOnlineTest() {
    chamber = addChamber(QStringLiteral("Wędzarnia"), 1, 3, QStringLiteral("pvx372"), {true, 5});
    run(3);
  }

  void run(int program) {
    chamber.sim->updateState([program](sim::ControllerState& s) {
      s.status = 2;
      s.program = program;
      s.cycle = 2;
      s.measuredChamber = 72.6;
      s.measuredCore = 55.4;
      s.measuredHumidity = 80;
      s.setChamber = 80;
      s.setHumidity = 85;
      s.setCycleTime = {1, 30};
      s.cycleTime = {0, 20};
    });
  }
  void stop() {
    chamber.sim->updateState([](sim::ControllerState& s) { s.status = 1; });
  }
  // Polls once a minute, `minutes` times.
  void pollEachMinute(int minutes) {
    for (int i = 0; i < minutes; ++i) {
      ASSERT_TRUE(poll());
      clock_.advance(kMinute);
    }
  }

  // The on-line processes of the chamber, oldest first: program and samples.
  QList<QPair<int, int>> processes() {
    QSqlQuery q = dm().database().exec(
        QStringLiteral("SELECT m.NrProgramu, (SELECT COUNT(*) FROM pro_data d WHERE d.Lp_main = m.Lp) "
                       "FROM pro_main m WHERE m.Id_sterownika = ? ORDER BY m.Lp"),
        {chamber.id});
    QList<QPair<int, int>> out;
    while (q.next()) out.append({q.value(0).toInt(), q.value(1).toInt()});
    return out;
  }

  Chamber chamber;
};

TEST_F(MonitorOnlineTest, OneSamplePerIntervalAndANewProcessAfterTheEndAlsoOffThePageShown) {
  openMonitor();
  monitor->changePage(16);  // the chamber's box is on page 1
  pollEachMinute(11);
  EXPECT_EQ(processes(), (QList<QPair<int, int>>{{3, 3}}));

  QSqlQuery q = dm().database().exec(QStringLiteral(
      "SELECT NrCyklu, TempKomory, TempBatonu, Wilgotn, ZadTempKomory, ZadWilgotn FROM pro_data ORDER BY Lp"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 2);
  EXPECT_EQ(q.value(1).toInt(), 72);
  EXPECT_EQ(q.value(2).toInt(), 55);
  EXPECT_EQ(q.value(3).toInt(), 80);
  EXPECT_EQ(q.value(4).toInt(), 80);
  EXPECT_EQ(q.value(5).toInt(), 85);

  // The same program again after an end is another process.
  stop();
  pollEachMinute(1);
  run(3);
  pollEachMinute(6);
  EXPECT_EQ(processes(), (QList<QPair<int, int>>{{3, 3}, {3, 2}}));
}

TEST_F(MonitorOnlineTest, ReopeningGoesOnWithTheProcessTheControllerStillRuns) {
  openMonitor();
  pollEachMinute(2);
  closeMonitor();
  clock_.advance(kMinute);
  openMonitor();
  pollEachMinute(3);  // minutes 3, 4 and 5: one sample due at 5
  EXPECT_EQ(processes(), (QList<QPair<int, int>>{{3, 2}}));

  // Another program started while the window was closed is a process of
  // its own.
  closeMonitor();
  run(6);
  openMonitor();
  pollEachMinute(1);
  EXPECT_EQ(processes(), (QList<QPair<int, int>>{{3, 2}, {6, 1}}));
}

}  // namespace
