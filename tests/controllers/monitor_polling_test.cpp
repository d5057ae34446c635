// The monitor's polling against simulated controllers: every controller in
// turn over two pages, the alternation with the detail view, a controller
// whose settings cannot be used, and closing while a read hangs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QThread>
#include <QToolButton>
#include <atomic>

#include "controllers/tfrm_detal.h"
#include "link/controllertypes.h"
#include "tests/controllers/monitor_fixture.h"
#include "tests/link/forwardingsimport.h"

namespace {

using controllers::MonitorSlots;

// The simulated COM1 behind a port whose writes can be held: the worker
// that writes then hangs (in real time) until the hold is let go, as a read
// does on a line that stopped moving.
class HeldPort final : public linktest::ForwardingSimPort {
 public:
  HeldPort(sim::Line& line, std::atomic<bool>& hold, std::atomic<int>& held)
      : ForwardingSimPort(line), hold_(hold), held_(held) {}
  bool write(const QByteArray& bytes) override {
    if (hold_) {
      ++held_;
      QElapsedTimer guard;
      guard.start();
      while (hold_ && guard.elapsed() < 30000) QThread::msleep(2);
    }
    return ForwardingSimPort::write(bytes);
  }

 private:
  std::atomic<bool>& hold_;
  std::atomic<int>& held_;
};

class MonitorPollingTest : public controllers_testing::MonitorTest {
 protected:
  // Polls `ticks` times; the controllers loaded for each tick, by id.
  QList<int> pollSequence(int ticks) {
    QList<int> ids;
    for (int i = 0; i < ticks; ++i) {
      EXPECT_TRUE(poll());
      ids.append(link.Current.id);
    }
    return ids;
  }
};

// 17 controllers over both lines: the 16th shows on page 1, the 17th is
// stored but drawn only when its page is shown.
TEST_F(MonitorPollingTest, SeventeenControllersFillTwoPagesAndEachBoxShowsItsOwn) {
  const QString types[] = {QStringLiteral("pvx372"),  QStringLiteral("pvx5300"), QStringLiteral("pvx914"),
                           QStringLiteral("pvx258r"), QStringLiteral("pfb862"),  QStringLiteral("pvx084r")};
  QList<Chamber> chambers;
  for (int i = 1; i <= 17; ++i) {
    const int port = i % 2 == 0 ? 2 : 1;
    Chamber c = addChamber(QStringLiteral("Komora %1").arg(i, 2, 10, QLatin1Char('0')), port, 10 + i, types[i % 6]);
    c.sim->updateState([i](sim::ControllerState& s) {
      s.status = 2;
      s.program = i;
      s.cycle = 1 + i % 3;
    });
    chambers.append(c);
  }
  openMonitor();
  EXPECT_EQ(text(QStringLiteral("LN16")), QStringLiteral("Komora 16"));
  EXPECT_EQ(text(QStringLiteral("L_strona")), QStringLiteral("1"));
  // Not read yet: every record shows the controller as not connected.
  EXPECT_EQ(monitor->monitorSlots().at(17).stored.result, 1);

  pollSequence(17);
  EXPECT_EQ(text(QStringLiteral("L3_16")), QStringLiteral("PROG: 16 CYKL: 2"));
  EXPECT_EQ(text(QStringLiteral("L3_1")), QStringLiteral("PROG: 1 CYKL: 2"));
  EXPECT_EQ(text(QStringLiteral("LN1")), QStringLiteral("Komora 01")) << "page 2 was not drawn over page 1";
  const kwzlink::CurrentStateRecord& seventeenth = monitor->monitorSlots().at(17).stored;
  EXPECT_EQ(seventeenth.result, 0);
  EXPECT_EQ(seventeenth.program, 17);
  EXPECT_EQ(seventeenth.typeText, QStringLiteral("TYP: ") + types[17 % 6]);

  monitor->changePage(16);
  EXPECT_EQ(text(QStringLiteral("L_strona")), QStringLiteral("2"));
  EXPECT_EQ(text(QStringLiteral("LN1")), QStringLiteral("Komora 17"));
  EXPECT_EQ(text(QStringLiteral("L3_1")), QStringLiteral("PROG: 17 CYKL: 3"));
  EXPECT_EQ(text(QStringLiteral("LN2")), QString());
  EXPECT_EQ(text(QStringLiteral("L3_2")), QString());

  // The 17th read while its page is shown lights its lamp and redraws it.
  chambers.last().sim->updateState([](sim::ControllerState& s) { s.status = 1; });
  EXPECT_EQ(pollSequence(17).last(), chambers.last().id);
  EXPECT_EQ(control<QLabel>(QStringLiteral("Lamp1"))->property("lit").toBool(), true);
  EXPECT_EQ(text(QStringLiteral("L3_1")), kwzlink::StatusText(QStringLiteral("TYP: ") + types[17 % 6], 1));
  EXPECT_NE(text(QStringLiteral("L3_1")), QStringLiteral("PROG: 17 CYKL: 3"));
}

TEST_F(MonitorPollingTest, PagingKeysAndArrows) {
  addChamber(QStringLiteral("Komora"), 1, 3, QStringLiteral("pvx372"));
  openMonitor();
  auto* previous = control<QToolButton>(QStringLiteral("SB_Poprzednia"));
  auto* next = control<QToolButton>(QStringLiteral("SB_Nastepna"));
  const struct {
    int key;
    int offset;
  } steps[] = {{Qt::Key_Up, 0},     {Qt::Key_PageDown, 16}, {Qt::Key_Down, 32}, {Qt::Key_End, 112},
               {Qt::Key_Down, 112}, {Qt::Key_PageUp, 96},   {Qt::Key_Home, 0},  {Qt::Key_PageUp, 0}};
  for (const auto& s : steps) {
    QKeyEvent press(QEvent::KeyPress, s.key, Qt::NoModifier);
    QCoreApplication::sendEvent(monitor.get(), &press);
    EXPECT_EQ(monitor->pageOffset(), s.offset) << s.key;
    EXPECT_EQ(text(QStringLiteral("L_strona")), QString::number(s.offset / 16 + 1));
    EXPECT_EQ(previous->isEnabled(), s.offset > 0);
    EXPECT_EQ(next->isEnabled(), s.offset < 112);
    EXPECT_TRUE(next->styleSheet().contains(s.offset < 112 ? QStringLiteral("blue") : QStringLiteral("navy")));
    EXPECT_EQ(text(QStringLiteral("LN1")), s.offset == 0 ? QStringLiteral("Komora") : QString());
  }
}

// With the detail view open on B, every other read is B's; the others go
// round in the table's order.
TEST_F(MonitorPollingTest, ReadsAlternateWithTheControllerOfTheDetailView) {
  const Chamber a = addChamber(QStringLiteral("A"), 1, 3, QStringLiteral("pvx372"));
  const Chamber b = addChamber(QStringLiteral("B"), 2, 4, QStringLiteral("pvx5300"));
  const Chamber c = addChamber(QStringLiteral("C"), 1, 5, QStringLiteral("pvx914"));
  openMonitor();
  EXPECT_EQ(pollSequence(3), (QList<int>{a.id, b.id, c.id}));
  monitor->detail().prepare(slotOf(b.id));
  ASSERT_TRUE(monitor->detail().isOpen());
  EXPECT_EQ(pollSequence(8), (QList<int>{b.id, a.id, b.id, b.id, b.id, c.id, b.id, a.id}));
}

// A controller added while the monitor was closed takes the first slot and
// moves the others down: at the reopening each box shows its own
// controller's last state, and the new one as not read yet.
TEST_F(MonitorPollingTest, AfterAControllerIsAddedEachBoxShowsItsOwnControllersLastState) {
  const Chamber b = addChamber(QStringLiteral("B"), 1, 4, QStringLiteral("pvx372"));
  b.sim->updateState([](sim::ControllerState& s) {
    s.status = 2;
    s.program = 5;
    s.cycle = 2;
  });
  addChamber(QStringLiteral("C"), 2, 5, QStringLiteral("pvx372"));
  openMonitor();
  pollSequence(2);
  ASSERT_EQ(text(QStringLiteral("L3_1")), QStringLiteral("PROG: 5 CYKL: 2"));
  closeMonitor();

  addChamber(QStringLiteral("A"), 1, 3, QStringLiteral("pvx372"));
  openMonitor();
  EXPECT_EQ(text(QStringLiteral("LN1")), QStringLiteral("A"));
  EXPECT_EQ(text(QStringLiteral("L3_1")), QStringLiteral("POŁĄCZENIA")) << "not read yet, not B's state";
  EXPECT_EQ(text(QStringLiteral("LN2")), QStringLiteral("B"));
  EXPECT_EQ(text(QStringLiteral("L3_2")), QStringLiteral("PROG: 5 CYKL: 2"));
}

// Port 0 cannot be read: said once a pass in its box and under the boxes,
// never in a box that waits for a click; the others are read meanwhile.
TEST_F(MonitorPollingTest, AControllerOnPortZeroIsSkippedAndTheOthersAreRead) {
  const Chamber a = addChamber(QStringLiteral("A"), 1, 3, QStringLiteral("pvx372"));
  const Chamber b = addChamber(QStringLiteral("B"), 0, 4, QStringLiteral("pvx372"));
  const Chamber c = addChamber(QStringLiteral("C"), 2, 5, QStringLiteral("pvx372"));
  openMonitor();
  QList<int> refused;
  for (int i = 0; i < 6; ++i) {
    monitor->Timer1Timer();
    if (!monitor->busy()) refused.append(link.Current.id);
    ASSERT_TRUE(pumpUntil([this] { return !monitor->busy(); }));
  }
  EXPECT_EQ(refused, (QList<int>{b.id, b.id}));
  EXPECT_EQ(text(QStringLiteral("LN2")), QStringLiteral("B"));
  EXPECT_EQ(text(QStringLiteral("L2_2")), QStringLiteral("Thread: init read act."));
  EXPECT_EQ(text(QStringLiteral("L_komunikat")), QStringLiteral("B: Thread: init read act."));
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(monitor->monitorSlots().at(slotOf(a.id)).stored.result, 0);
  EXPECT_EQ(monitor->monitorSlots().at(slotOf(c.id)).stored.result, 0);
}

// A read that hangs holds the closing back for ten seconds; once the window
// has gone, reopening it starts nothing while that worker still runs, and
// its late end is stored without starting a download or closing anything.
TEST_F(MonitorPollingTest, ClosingWhileAReadHangsAndReopeningBeforeItEnds) {
  std::atomic<bool> hold{false};
  std::atomic<int> held{0};
  link.ports.setFactory([&](int number) -> std::unique_ptr<platform::SerialPort> {
    if (number == 1) return std::make_unique<HeldPort>(com1, hold, held);
    if (number == 2) return std::make_unique<sim::SimPort>(com2);
    return nullptr;
  });
  const Chamber a = addChamber(QStringLiteral("A"), 1, 3, QStringLiteral("pvx372"));
  const Chamber b = addChamber(QStringLiteral("B"), 2, 4, QStringLiteral("pvx372"));
  // A's buffer calls for a download, which must not start from a read that
  // ends while the window is closed.
  a.sim->updateState([](sim::ControllerState& s) {
    s.status = 1;
    s.writePos = 9000;
    s.readPos = 8192;
  });
  openMonitor();
  monitor->show();

  hold = true;
  monitor->Timer1Timer();
  ASSERT_TRUE(pumpUntil([&] { return held > 0; }));
  ASSERT_EQ(link.Current.id, a.id);

  monitor->requestClose();
  EXPECT_EQ(text(QStringLiteral("L_Zamknij")), QStringLiteral("Czekaj ..."));
  EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor, Qt::WaitCursor);
  EXPECT_FALSE(monitor->close());
  monitor->requestClose();
  EXPECT_TRUE(monitor->isVisible());
  EXPECT_FALSE(monitor->closingAllowed());
  monitor->TimerZwisnalTimer();
  EXPECT_TRUE(monitor->closingAllowed());
  monitor->requestClose();
  EXPECT_FALSE(monitor->isVisible());
  EXPECT_FALSE(monitor->showing());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  b.sim->clearRequests();
  openMonitor();
  monitor->show();
  EXPECT_EQ(text(QStringLiteral("L_Zamknij")), QStringLiteral("Zamknij"));
  monitor->Timer1Timer();
  monitor->Timer1Timer();
  QCoreApplication::processEvents();
  EXPECT_TRUE(b.sim->requests().isEmpty()) << "a second exchange started beside the hanging one";
  EXPECT_EQ(held.load(), 1);

  // Closed again before the hanging read ends.
  monitor->requestClose();
  monitor->TimerZwisnalTimer();
  monitor->requestClose();
  ASSERT_FALSE(monitor->showing());
  a.sim->clearRequests();
  hold = false;
  ASSERT_TRUE(pumpUntil([&] { return !monitor->busy(); }));
  const int slot = slotOf(a.id);
  EXPECT_EQ(monitor->monitorSlots().at(slot).stored.result, 0);
  EXPECT_EQ(monitor->monitorSlots().at(slot).stored.writePos, 9000);
  EXPECT_EQ(text(QStringLiteral("L3_1")), kwzlink::StatusText(QStringLiteral("TYP: pvx372"), 1));
  for (const sim::Request& r : a.sim->requests()) EXPECT_NE(r.code, 0x44) << "a download started while closed";
  EXPECT_FALSE(monitor->isVisible());

  // Opened once more, polling goes on from where it was.
  openMonitor();
  EXPECT_TRUE(poll());
  EXPECT_EQ(link.Current.id, b.id);
  EXPECT_EQ(monitor->monitorSlots().at(slotOf(b.id)).stored.result, 0);
}

}  // namespace

// A click on a box in the pause before a read starts opens the detail view
// (modal, up to ten minutes) only once the read is under way: polling does
// not stop behind it.
TEST_F(MonitorPollingTest, AClickInThePauseBeforeAReadOpensTheDetailViewAfterTheReadStarted) {
  addChamber(QStringLiteral("A"), 1, 3, QStringLiteral("pvx372"));
  openMonitor();
  monitor->show();
  bool inTick = false;
  int openedInTick = 0, openedAfter = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!monitor->detail().isOpen()) return;
    ++(inTick ? openedInTick : openedAfter);
    monitor->detail().reject();
  });
  watch.start(1);
  QCoreApplication::postEvent(control<QWidget>(QStringLiteral("Box1")),
                              new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                              Qt::NoButton, Qt::NoModifier));
  inTick = true;
  monitor->Timer1Timer();
  inTick = false;
  EXPECT_TRUE(monitor->busy()) << "the read was started";
  ASSERT_TRUE(pumpUntil([&] { return !monitor->busy() && openedAfter > 0; }));
  EXPECT_EQ(openedInTick, 0);
  EXPECT_EQ(openedAfter, 1);
}
