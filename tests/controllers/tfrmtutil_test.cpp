/*
 * Tests the database check-and-repair window and its menu entry against a station database that
 * has lost a sample index and whose process counter was set back. The fixture damages the
 * database, then closes it in the data module and drops the thread's connections, so the window
 * works on a database no connection holds open. One test lets the window run unattended and reads
 * its report. The other opens it through the window registry: first with the monitor up, where it
 * is refused and nothing changes, then with the monitor down, where it repairs the database and
 * reopens it.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>

#include "controllers/controllerwindows.h"
#include "controllers/tfrmtutil.h"
#include "shell/session.h"
#include "shell/windowregistry.h"
#include "store/engine/database.h"
#include "store/schema/ddl.h"
#include "tests/store/storefixture.h"

namespace {

// A station database whose samples lost an index and whose process counter
// was set back, let go of by the data module as the menu item does.
class RebuildWindowTest : public store_testing::ModuleTest {
 protected:
  // Three processes exist, but the counter is set back to 1; that and the dropped index are the
  // two repairs the tests expect.
  void SetUp() override {
    open();
    const int id = addController(QStringLiteral("Wędzarnia 1"));
    for (int d = 1; d <= 3; ++d) addProcess(id, at(2026, 12, d, 6));
    auto& db = dm().database();
    db.exec(QStringLiteral("DROP INDEX %1")
                .arg(store::quoted(store::physicalIndexName(QStringLiteral("pro_data"), QStringLiteral("Lp_main")))));
    // sqlite_sequence holds each AUTOINCREMENT table's counter, and 1 here is below the ids
    // already used.
    db.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 1 WHERE name = 'pro_main'"));
    directory_ = db.directory();
    dm().CloseDatabase();
    // The thread's own connections are closed as well, so none of them keeps the database open
    // during the rebuild.
    store::Database::closeThreadConnections();
  }

  QString directory_;
};

TEST_F(RebuildWindowTest, TheCheckRunsByItselfAndTheWindowClosesItselfAtTheEnd) {
  controllers::TFrmTUTIL window(directory_, {QStringLiteral("oper")});
  window.show();
  QElapsedTimer real;
  real.start();
  // Nobody clicks: the window must go away by itself.
  while (window.isVisible() && real.elapsed() < 30000) QApplication::processEvents();
  ASSERT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Accepted);
  const auto& report = window.report();
  EXPECT_TRUE(report.ok()) << report.text().toStdString();
  EXPECT_EQ(report.repaired(), 2);
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("L_status"))->text(), QStringLiteral("Koniec sprawdzania"));
  const auto* overall = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
  EXPECT_EQ(overall->value(), overall->maximum());
  // The overall bar advances one step per checked table.
  EXPECT_EQ(overall->maximum(), report.tables.size());
  // Its pauses pass on the station's clock, not the wall's.
  EXPECT_GE(clock_.sleptMs(), 3 * 2000);
}

TEST_F(RebuildWindowTest, TheMenuItemRefusesWhileTheMonitorIsUpAndRepairsOtherwise) {
  shell::Session session;
  session.dataModule = &dm();
  shell::WindowRegistry windows;
  bool monitorUp = true;
  // The monitor is registered with a stub opener and an is-open query that the test toggles.
  windows.add(shell::Window::Monitor, [](QWidget*, int) {}, [&monitorUp] { return monitorUp; });
  controllers::registerRebuildWindow(windows, session);

  ASSERT_TRUE(windows.open(shell::Window::Rebuild, nullptr));
  ASSERT_EQ(dialogs_.texts().size(), 1);
  EXPECT_EQ(dialogs_.texts()[0],
            QStringLiteral("Przed przebudową bazy zamknij monitor i zaczekaj na koniec transmisji."));
  store::tableutil::TableUtility util(directory_);
  // The refusal happens before any repair: pro_data is still damaged.
  EXPECT_TRUE(util.verify(QStringLiteral("pro_data")).damaged());

  monitorUp = false;
  dialogs_.clear();
  ASSERT_TRUE(windows.open(shell::Window::Rebuild, nullptr));
  ASSERT_EQ(dialogs_.texts().size(), 1);
  EXPECT_TRUE(dialogs_.texts()[0].contains(QStringLiteral("uszkodzone: 2, naprawione: 2"))) << dialogs_.texts()[0].toStdString();
  EXPECT_EQ(util.verify(QStringLiteral("pro_data")).status, store::tableutil::Status::NoErrors);
  // The counter is repaired to 3, the number of stored processes.
  EXPECT_EQ(util.counter(QStringLiteral("pro_main")).counter, 3);
  // The database is open again, and the check is in its event log: found and repaired.
  EXPECT_TRUE(dm().Tab_logger->active());
  EXPECT_EQ(dm().database()
                .scalar(QStringLiteral("SELECT st FROM ev_prog WHERE ev = ?"), {store::tableutil::CheckReport::kEvent})
                .toInt(),
            1);
}

}  // namespace
