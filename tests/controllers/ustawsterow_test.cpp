// The settings window of one controller: defaults, validation, saving and
// closing, the connection test against the simulator, the on-line panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimeEdit>
#include <atomic>

#include "controllers/tform_proces_infd.h"
#include "controllers/tfrm_ustawsterow.h"
#include "link/resultcode.h"
#include "shell/session.h"
#include "store/module/onlineregistration.h"
#include "tests/controllers/controllersfixture.h"

using controllers::TFrm_UstawSterow;
using store::Dataset;

namespace {

// Fixture over the shared controllers fixture. Its helpers work on the logger table of dm() and
// find the window's controls by their object names, so a renamed control fails here by name.
class UstawSterowTest : public controllers_testing::ControllersTest {
 protected:
  Dataset& table() { return *dm().Tab_logger; }
  // Moves the table's cursor to the row with this Id_numer. Tests call it before building a window
  // so that the window works on that row. A missing row fails the test at once.
  void onRecord(int id) { ASSERT_TRUE(table().locate({QStringLiteral("Id_numer")}, {id})); }
  // Returns the control, or null when the name is wrong. The EXPECT records the missing name but
  // does not stop the test.
  static QComboBox* box(TFrm_UstawSterow& w, const char* name) {
    auto* c = w.findChild<QComboBox*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // Chooses by the visible text, not by index, so the test stays correct if the list order
  // changes. When the text is absent, the ASSERT fails the test and returns from this helper only.
  static void choose(TFrm_UstawSterow& w, const char* name, const QString& text) {
    QComboBox* c = box(w, name);
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
  }
  // Every post of a controller leaves its 1099 in the change log.
  int posts() { return dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM ev_prog WHERE ev = 1099")).toInt(); }
};

// Covers a freshly inserted record: the values its combo boxes start with, the order in which
// required fields are checked, and what one complete save stores.
TEST_F(UstawSterowTest, ANewControllerShowsItsDefaultsAndIsCheckedInOrder) {
  table().insert();
  TFrm_UstawSterow w(dm(), shell::kAdministrator);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Ustawienia sterownika"));
  EXPECT_EQ(box(w, "DBComboBox_KasujBufor")->currentText(), QStringLiteral("TAK"));
  EXPECT_EQ(box(w, "DBComboBox_Vtrans")->currentText(), QStringLiteral("9600"));
  EXPECT_EQ(box(w, "DBComboBox_Protokol")->currentText(), QStringLiteral("MODBUS"));
  EXPECT_EQ(box(w, "DBComboBox_Opcja1")->currentText(), QStringLiteral("ID wyrobu"));
  // No port is preselected, which is why the validation steps below reach the port warning.
  EXPECT_EQ(box(w, "DBComboBox_Com")->currentIndex(), -1);

  // Each save names the first empty field only; nothing is stored meanwhile.
  auto* name = w.findChild<QLineEdit*>(QStringLiteral("DBEdit_Nazwa"));
  // Each step fills one more field on top of the earlier ones. It then expects the warning about
  // the next empty field: name, then port, then RS-485 address.
  const struct {
    std::function<void()> fill;
    QString warning;
  } steps[] = {
      {[] {}, QStringLiteral("Pozycja \"Nazwa sterownika\" musi być wypełniona")},
      {[&] { name->setText(QStringLiteral("Komora 1")); },
       QStringLiteral("Pozycja \"Port komunikacyjny\" musi być wypełniona")},
      {[&] { choose(w, "DBComboBox_Com", QStringLiteral("COM 3")); },
       QStringLiteral("Pozycja \"Adres RS-485\" musi być wypełniona")},
  };
  // The dialogs are cleared before each save, so only that save's single warning is compared. The
  // Insert state after each save shows that no refused save posted the record.
  for (const auto& s : steps) {
    dialogs_.clear();
    s.fill();
    EXPECT_FALSE(w.save());
    EXPECT_EQ(dialogs_.texts(), QStringList{s.warning});
    EXPECT_EQ(table().state(), Dataset::State::Insert);
  }
  // With the last required field set, the save passes without any box, and the window's result
  // becomes Accepted.
  choose(w, "DBComboBox_Adres485", QStringLiteral("7"));
  dialogs_.clear();
  EXPECT_TRUE(w.save());
  EXPECT_TRUE(dialogs_.texts().isEmpty());
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // The id is read from the posted row, and the stored values are then checked against the
  // choices. The untouched boxes keep their defaults, so 9600 and MODBUS are stored too.
  const int id = table().asInt(QStringLiteral("Id_numer"));
  EXPECT_EQ(stored(id, QStringLiteral("NazwaSterow")).toString(), QStringLiteral("Komora 1"));
  EXPECT_EQ(stored(id, QStringLiteral("Com")).toInt(), 3);
  EXPECT_EQ(stored(id, QStringLiteral("Adres485")).toInt(), 7);
  EXPECT_EQ(stored(id, QStringLiteral("Vtrans")).toInt(), 9600);
  // MODBUS, shown in the protocol box, is stored as the number 1.
  EXPECT_EQ(stored(id, QStringLiteral("PROTOKOL")).toInt(), 1);
}

// A name already used by another controller is refused. The window stays open with everything
// entered, and one rename then lets the same window save.
TEST_F(UstawSterowTest, ADuplicateNameKeepsTheWindowOpenWithItsEdits) {
  // The existing controller is stored on port 1.
  storeController(QStringLiteral("Komora 1"), 1, 1);
  table().insert();
  TFrm_UstawSterow w(dm(), shell::kAdministrator);
  w.findChild<QLineEdit*>(QStringLiteral("DBEdit_Nazwa"))->setText(QStringLiteral("Komora 1"));
  choose(w, "DBComboBox_Com", QStringLiteral("COM 2"));
  choose(w, "DBComboBox_Adres485", QStringLiteral("5"));
  // The refusal leaves the record in Insert with the chosen COM 2 still in the buffer, so only the
  // name has to change.
  EXPECT_FALSE(w.save());
  EXPECT_EQ(dialogs_.texts(),
            QStringList{QStringLiteral("Istnieje już sterownik o wpisanej nazwie!\r\nKażde urządzenie musi posiadać "
                                       "unikalną nazwę\r\nZmień NAZWĘ STEROWNIKA i spróbuj ponownie zapisać")});
  EXPECT_NE(w.result(), QDialog::Accepted);
  EXPECT_EQ(table().state(), Dataset::State::Insert);
  EXPECT_EQ(table().asInt(QStringLiteral("Com")), 2);
  w.findChild<QLineEdit*>(QStringLiteral("DBEdit_Nazwa"))->setText(QStringLiteral("Komora 2"));
  EXPECT_TRUE(w.save());
  // Two rows: the earlier controller and the renamed new one.
  EXPECT_EQ(dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM \"logger\"")).toInt(), 2);
}

// Covers both ways out, explicit save and mayClose. On an unchanged record neither posts, and
// neither asks a question. The change-log count of event 1099 stays where it was.
TEST_F(UstawSterowTest, SavingOrClosingWithoutChangesPostsNothing) {
  const int id = storeController(QStringLiteral("Komora 1"), 1, 1);
  const int before = posts();
  for (bool viaSave : {true, false}) {
    onRecord(id);
    TFrm_UstawSterow w(dm(), shell::kAdministrator);
    // Each window is destroyed at the end of its iteration, before the next one opens on the same
    // row.
    EXPECT_TRUE(viaSave ? w.save() : w.mayClose());
    EXPECT_EQ(table().state(), Dataset::State::Browse);
  }
  EXPECT_EQ(posts(), before);
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << "nothing to ask about";
}

// Each answer to the "save changes?" question is checked. Cancel keeps the window open with the
// edit pending. No closes and stores nothing. Yes closes and stores the new port 4.
TEST_F(UstawSterowTest, ClosingOverEditsAsksAndDoesWhatTheAnswerSays) {
  const int id = storeController(QStringLiteral("Komora 1"), 1, 1);
  const struct {
    Dialogs::Answer answer;
    bool closes;
    int storedPort;
  } cases[] = {{Dialogs::Answer::Cancel, false, 1}, {Dialogs::Answer::No, true, 1}, {Dialogs::Answer::Yes, true, 4}};
  for (const auto& c : cases) {
    onRecord(id);
    dialogs_.clear();
    dialogs_.script({c.answer});
    TFrm_UstawSterow w(dm(), shell::kAdministrator);
    choose(w, "DBComboBox_Com", QStringLiteral("COM 4"));
    // The question is asked in every case because the port was changed to COM 4 first.
    EXPECT_EQ(w.mayClose(), c.closes);
    EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Czy chcesz zapisać zmiany ?")});
    // The Edit state remains only in the Cancel case, where the window stays open.
    EXPECT_EQ(table().state() == Dataset::State::Edit, !c.closes);
    EXPECT_EQ(stored(id, QStringLiteral("Com")).toInt(), c.storedPort);
  }  // the window going cancels what is still pending
  EXPECT_EQ(table().state(), Dataset::State::Browse);
}

// Tests on the port chosen in the window rather than the stored one. A cancel afterwards rolls the
// port back but keeps the type the test identified.
TEST_F(UstawSterowTest, TestingAnUnsavedPortTestsItAndCancelKeepsOnlyTheIdentifiedType) {
  // Stored on COM 2 where nothing answers; the controller is on COM 1.
  sim::Controller& onCom1 = addSimulated(com1, 4, QStringLiteral("pvx372"), sim::Protocol::Block);
  // Stored on COM 2 with address 4, the same address the simulated controller answers on.
  const int id = storeController(QStringLiteral("Komora 1"), 2, 4, 1);
  onRecord(id);
  TFrm_UstawSterow w(dm(), shell::kAdministrator);
  choose(w, "DBComboBox_Com", QStringLiteral("COM 1"));
  // While the test runs, saving and changing the port are both disabled.
  ASSERT_TRUE(w.startTest());
  EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("Button_Zapisz"))->isEnabled());
  EXPECT_FALSE(w.findChild<QComboBox*>(QStringLiteral("DBComboBox_Com"))->isEnabled());
  // The link is set up from the unsaved window value (1), not from the stored value (2).
  EXPECT_EQ(link.Current.port, 1) << "the test runs on the window's values";
  // The test finishes asynchronously, so events are pumped until the window reports it is no
  // longer testing.
  ASSERT_TRUE(pumpUntil([&] { return !w.testing(); }));
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Transmisja poprawna")});
  // The request reached the simulated controller on COM 1, and nothing at all went out on COM 2.
  EXPECT_FALSE(onCom1.requests().isEmpty());
  EXPECT_TRUE(com2.sent().isEmpty());
  EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("Button_Zapisz"))->isEnabled());
  // The identified type pvx372 is shown as "PVX - 372".
  EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label_Typ"))->text(), QStringLiteral("Typ sterownika: PVX - 372"));

  // Cancelling restores the stored port 2. TypSterow still holds "TYP: pvx372", so the type was
  // written where the cancel does not undo it.
  w.cancelEdits();
  EXPECT_EQ(stored(id, QStringLiteral("Com")).toInt(), 2);
  EXPECT_EQ(stored(id, QStringLiteral("TypSterow")).toString(), QStringLiteral("TYP: pvx372"));
}

// When the port cannot be opened, the user gets the busy-port message, no type is stored, and the
// test button is usable again.
TEST_F(UstawSterowTest, ATestOnABusyPortReportsIt) {
  const int id = storeController(QStringLiteral("Komora 1"), 1, 4, 1);
  // The cast relies on the fixture's ports being simulated ports.
  static_cast<sim::SimPort*>(link.ports.primary(1))->setOpenError(platform::PortError::InUse);
  onRecord(id);
  TFrm_UstawSterow w(dm(), shell::kAdministrator);
  ASSERT_TRUE(w.startTest());
  ASSERT_TRUE(pumpUntil([&] { return !w.testing(); }));
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Wybrany port komunikacyjny jest już używany")});
  EXPECT_TRUE(stored(id, QStringLiteral("TypSterow")).isNull());
  EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("Button_Testuj"))->isEnabled());
}

// Virtual time whose waits on a worker thread hold until the test opens
// the gate, so the test can act while the exchange is surely under way.
class GateClock final : public Clock {
 public:
  // Time and ticks come straight from the inner test clock. Only sleeps are gated.
  DateTime now() override { return inner_.now(); }
  std::int64_t tickMs() override { return inner_.tickMs(); }
  void sleepMs(std::int64_t ms) override {
    // Only sleeps on a worker thread wait for the gate. Main-thread sleeps pass through, so the
    // event loop the test pumps never blocks. The 20 s bound releases the worker if the gate is
    // never opened.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
      QElapsedTimer guard;
      guard.start();
      while (!open && guard.elapsed() < 20000) QThread::msleep(1);
    }
    inner_.sleepMs(ms);
  }
  // Atomic because the test thread writes it while the worker thread polls it.
  std::atomic<bool> open{false};

 private:
  TestClock inner_;
};

// The progress window's cancel button interrupts a running test, and the interruption is reported
// with the link's own result text.
TEST_F(UstawSterowTest, AnulujOfTheProgressWindowInterruptsTheTest) {
  const int id = storeController(QStringLiteral("Komora 1"), 1, 4);  // nothing answers on COM 1
  onRecord(id);
  TFrm_UstawSterow w(dm(), shell::kAdministrator);
  GateClock gate;
  // The scope guard opens the gate, waits for the worker to finish and reinstalls the fixture
  // clock. This happens even when an ASSERT returns early, so no worker stays blocked and later
  // tests get the usual clock.
  Clock::install(&gate);
  const auto restore = qScopeGuard([&] {
    gate.open = true;
    pumpUntil([&] { return !w.testing(); });
    Clock::install(&clock_);
  });
  ASSERT_TRUE(w.startTest());
  controllers::TForm_Proces_Infd* progress = nullptr;
  // Finds the visible progress window among the top-level widgets. If there were several, the last
  // visible one would be kept.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<controllers::TForm_Proces_Infd*>(top); p && p->isVisible()) progress = p;
  ASSERT_NE(progress, nullptr);
  // The progress window is titled with the controller's name.
  EXPECT_EQ(progress->windowTitle(), QStringLiteral("Komora 1"));
  progress->cancelButton()->click();
  // Delivers the events posted to the window, so the cancel reaches the link before the interrupt
  // flag is checked.
  QCoreApplication::sendPostedEvents(&w);
  EXPECT_TRUE(link.InterruptRequest);
  // The worker is released only after the flag is set. It therefore meets the interrupt while the
  // exchange is still under way.
  gate.open = true;
  ASSERT_TRUE(pumpUntil([&] { return !w.testing(); }));
  EXPECT_EQ(dialogs_.texts(), QStringList{kwzlink::ResultText(kwzlink::rc::Interrupted)});
}

// F10 reveals the on-line panel for administrators only. The panel's check box and interval edit
// then go through the ordinary edit and save path.
TEST_F(UstawSterowTest, F10ShowsTheOnlinePanelToAdministratorsOnly) {
  const int id = storeController(QStringLiteral("Komora 1"), 1, 1);
  // Worked example: an enabled interval of 75 minutes is packed into Link_1, and it shows as 01:15
  // below.
  dm().database().exec(QStringLiteral("UPDATE \"logger\" SET \"Link_1\" = ?"), {store::packLink1({true, 75})});
  // The refresh makes the table see the direct SQL update.
  table().refresh();
  for (int level : {int{shell::kViewOnly}, int{shell::kOperator}, int{shell::kAdministrator}}) {
    onRecord(id);
    TFrm_UstawSterow w(dm(), level);
    QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &f10);
    // The panel appears only for levels above kOperator.
    const bool admin = level > shell::kOperator;
    EXPECT_EQ(w.onlinePanelVisible(), admin) << level;
    // Pressing F10 alone does not start editing the record.
    EXPECT_EQ(table().state(), Dataset::State::Browse);
    if (!admin) continue;
    auto* check = w.findChild<QCheckBox*>(QStringLiteral("CheckBox_OnLine"));
    auto* time = w.findChild<QTimeEdit*>(QStringLiteral("TimeEdit_Czestotliwosc"));
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(time->time(), QTime(1, 15));
    time->setTime(QTime(2, 30));
    // Changing the interval starts editing, just as a changed combo box does.
    EXPECT_EQ(table().state(), Dataset::State::Edit);
    check->setChecked(false);
    EXPECT_TRUE(w.save());
    // 02:30 is stored as 150 minutes, with the on-line flag cleared.
    EXPECT_EQ(stored(id, QStringLiteral("Link_1")).toInt(), store::packLink1({false, 150}));
  }
  // No box is shown at any of the three levels.
  EXPECT_TRUE(dialogs_.texts().isEmpty());
}

// The diagnostic lists COM1 to COM8 with each port's RS-485 flag, joined by CRLF without a
// trailing break. An operator gets it without an open record.
TEST_F(UstawSterowTest, ThePortLabelTellsTheRs485ModeOfEveryPort) {
  storeController(QStringLiteral("Komora 1"), 1, 1);
  link.ports.setRs485Mode(2, true);
  link.ports.setRs485Mode(8, true);
  TFrm_UstawSterow w(dm(), shell::kOperator);
  EXPECT_EQ(w.portDiagnostic(),
            QStringLiteral("COM1 - RS485 Mode: 0\r\nCOM2 - RS485 Mode: 1\r\nCOM3 - RS485 Mode: 0\r\n"
                           "COM4 - RS485 Mode: 0\r\nCOM5 - RS485 Mode: 0\r\nCOM6 - RS485 Mode: 0\r\n"
                           "COM7 - RS485 Mode: 0\r\nCOM8 - RS485 Mode: 1"));
}

}  // namespace
