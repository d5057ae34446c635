// The controller's clock dialog, offscreen, against simulated controllers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include "controllers/tdatakvldlg.h"
#include "link/controllerlink.h"
#include "tests/controllers/controllersfixture.h"

using controllers::TDataKVLDlg;

namespace {

// Each test builds a dialog for a controller on COM 1 of the fixture and, where it sends, a
// simulated controller at the same address on that line.
class ClockDialogTest : public controllers_testing::ControllersTest {
 protected:
  // The record as the dialog receives it: the id repeats the address, the port is always 1 and the
  // type is prefixed with "TYP: " the way the link's type text reads.
  kwzlink::CurrentController controller(int address, const QString& type, int protocol) {
    kwzlink::CurrentController c;
    c.id = address;
    c.name = QStringLiteral("Wędzarnia %1").arg(address);
    c.port = 1;
    c.address = address;
    c.protocol = protocol;
    c.typeText = QStringLiteral("TYP: ") + type;
    return c;
  }
  // True once the dialog is no longer busy with the exchange; false if the real-time bound of
  // pumpUntil ran out first.
  bool finish(TDataKVLDlg& d) {
    return pumpUntil([&] { return !d.busy(); });
  }
};

}  // namespace

TEST_F(ClockDialogTest, CaptionsThePcsClockAndThePickers) {
  TDataKVLDlg d(controller(4, QStringLiteral("pvx5300"), 0));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Ustawienie daty i czasu sterownika Sterownik: Wędzarnia 4"));
  EXPECT_EQ(d.sendButton()->text(), QStringLiteral("&Wyślij"));
  EXPECT_EQ(d.closeButton()->text(), QStringLiteral("Zamknij"));
  EXPECT_TRUE(d.closeButton()->isDefault());
  EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label_Data"))->text(), QStringLiteral("Data"));
  EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label_Godzina"))->text(), QStringLiteral("Godzina"));
  EXPECT_EQ(d.sendSet()->text(), QStringLiteral("Wyślij ustawione"));
  EXPECT_EQ(d.findChild<QTimer*>(QStringLiteral("Timer1"))->interval(), 450);

  // The fixture's virtual clock starts at 2024-03-01 12:00:00; advancing it 61 000 ms and ticking
  // shows 12:01:01.
  EXPECT_EQ(d.clock()->text(), QStringLiteral("2024-03-01 12:00:00"));
  clock_.advance(61'000);
  d.tick();
  EXPECT_EQ(d.clock()->text(), QStringLiteral("2024-03-01 12:01:01"));
  EXPECT_EQ(d.clock()->palette().color(QPalette::WindowText), QColor(Qt::darkBlue));
  // The pickers are for the date and time set by hand only.
  EXPECT_FALSE(d.date()->isEnabled());
  EXPECT_FALSE(d.time()->isEnabled());
  EXPECT_EQ(d.date()->date(), QDate(2024, 3, 1));
  // Ticking the hand-set box enables both pickers and greys the PC's clock, which is dark blue
  // while the PC time is what would be sent.
  d.sendSet()->setChecked(true);
  EXPECT_TRUE(d.date()->isEnabled());
  EXPECT_TRUE(d.time()->isEnabled());
  EXPECT_EQ(d.clock()->palette().color(QPalette::WindowText), QColor(Qt::gray));
  // Only years the controller's two digits tell apart.
  EXPECT_EQ(d.date()->minimumDate(), QDate(1901, 1, 1));
  EXPECT_EQ(d.date()->maximumDate(), QDate(2099, 12, 31));
}

TEST_F(ClockDialogTest, WithoutTheTickThePcsTimeOfThePressIsSent) {
  sim::Controller& c = addSimulated(com1, 4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  TDataKVLDlg d(controller(4, QStringLiteral("pvx5300"), 0));
  d.show();
  // 12:00:00 plus 3 600 000 ms plus 5 000 ms is 13:00:05, which must be what arrives, not the time
  // the dialog opened.
  clock_.advance(3'600'000 + 5'000);  // an hour after the dialog opened
  // send() starts the exchange and returns at once; both buttons stay disabled and reject() is
  // ignored until the exchange ends.
  ASSERT_TRUE(d.send());
  EXPECT_FALSE(d.sendButton()->isEnabled());
  EXPECT_FALSE(d.closeButton()->isEnabled());
  d.reject();
  EXPECT_TRUE(d.isVisible()) << "not closed while the controller is being set";
  ASSERT_TRUE(finish(d));
  EXPECT_EQ(d.block(), kwzlink::ClockBlockOf(*DateTime::fromParts(2024, 3, 1, 13, 0, 5)));
  // The simulator keeps the year as two digits, so 2024 arrives as 24.
  EXPECT_EQ(c.state().clock, (sim::SimClock{24, 3, 1, 13, 0, 5}));
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Data i godzina zostały zmienione")});
  EXPECT_TRUE(d.sendButton()->isEnabled());
}

TEST_F(ClockDialogTest, TheTimeSetByHandTravelsWithItsYearWithinTheCentury) {
  sim::Controller& c = addSimulated(com1, 5, QStringLiteral("pvx914"), sim::Protocol::Block);
  TDataKVLDlg d(controller(5, QStringLiteral("pvx914"), 1));
  d.sendSet()->setChecked(true);
  // Each pair is a picked year and the two digits the controller keeps: 2007 gives 7 and 1999
  // gives 99.
  for (const auto& [year, stored] : {std::pair{2007, 7}, std::pair{1999, 99}}) {
    d.date()->setDate(QDate(year, 3, 4));
    d.time()->setTime(QTime(5, 6, 7));
    ASSERT_TRUE(d.send());
    ASSERT_TRUE(finish(d));
    EXPECT_EQ(d.block().year(), stored);
    EXPECT_EQ(c.state().clock, (sim::SimClock{stored, 3, 4, 5, 6, 7}));
  }
}

TEST_F(ClockDialogTest, ARunningChamberKeepsItsClockAndTheDialogCanSendAgain) {
  sim::Controller& c = addSimulated(com1, 4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  // Status 2 makes the controller refuse the clock; the preset clock must survive the refusal
  // unchanged.
  c.updateState([](sim::ControllerState& s) {
    s.status = 2;
    s.clock = {26, 1, 2, 3, 4, 5};
  });
  TDataKVLDlg d(controller(4, QStringLiteral("pvx5300"), 0));
  ASSERT_TRUE(d.send());
  ASSERT_TRUE(finish(d));
  const auto shown = dialogs_.shown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].kind, Dialogs::Kind::Error);
  EXPECT_EQ(shown[0].text, QStringLiteral("Błąd: Nie można wykonać. Urządzenie w trakcie procesu."));
  EXPECT_EQ(c.state().clock, (sim::SimClock{26, 1, 2, 3, 4, 5}));
  // Back to status 1, the same dialog, without being reopened, succeeds on the next send.
  c.updateState([](sim::ControllerState& s) { s.status = 1; });
  ASSERT_TRUE(d.send());
  ASSERT_TRUE(finish(d));
  EXPECT_EQ(dialogs_.texts().back(), QStringLiteral("Data i godzina zostały zmienione"));
}

TEST_F(ClockDialogTest, TheOlderModelIsRefusedBeforeTheDialog) {
  kwzlink::CurrentController tdz = controller(2, QStringLiteral("x"), 1);
  tdz.typeText = QStringLiteral("tdz6000");
  // For the tdz6000 type text the refusal comes with a message naming the model; for other types
  // it returns false and shows nothing, so the message count stays at one.
  EXPECT_TRUE(controllers::RefuseClockFor(tdz));
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Wybrana funkcja jest niedostępna dla:  TDZ 6000")});
  EXPECT_FALSE(controllers::RefuseClockFor(controller(4, QStringLiteral("pvx5300"), 0)));
  EXPECT_EQ(dialogs_.texts().size(), 1);
}
