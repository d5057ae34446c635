// The setup editor, its value dialog and the comparison, offscreen, against
// simulated controllers on both protocols.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QThread>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>

#include "controllers/shots_holdingclock.h"
#include "controllers/shots_recording.h"
#include "controllers/tform_proces_infd.h"
#include "controllers/tform_setup_porownanie.h"
#include "controllers/tformsetupd.h"
#include "controllers/tformsetupedit.h"
#include "common/postedmessage.h"
#include "link/controllerlink.h"
#include "shell/session.h"
#include "store/setup/setuprecord.h"
#include "tests/controllers/controllersfixture.h"

using controllers::TForm_Setup_Porownanie;
using controllers::TFormSetupD;
using controllers::TFormSetupEdit;
using store::SetupValueKind;

namespace {

// Every editor the tests open shares one session, pointed at the fixture's temporary directory and
// data module, so the editor reads the same database the helpers write to; shownComparison
// collects what the comparison window would have shown.
class SetupEditorTest : public controllers_testing::ControllersTest {
 protected:
  // Both fields must be set before any open(); the placement test later looks for its ini file in
  // this same directory.
  SetupEditorTest() {
    session.startupDirectory = dir_.path();
    session.dataModule = &dm();
  }

  // A stored controller of a type, on COM 1, with its simulated twin.
  int controller(const QString& name, int address, const QString& type, int protocol) {
    // The type is written afterwards by direct SQL, and the logger dataset is refreshed so the
    // list the editor reads holds the new type rather than a cached row.
    const int id = storeController(name, 1, address, protocol);
    dm().database().exec(QStringLiteral("UPDATE \"logger\" SET \"TypSterow\" = ? WHERE \"Id_numer\" = ?"), {type, id});
    dm().Tab_logger->refresh();
    return id;
  }

  // The editor opened as the menu opens it, after the chooser picked `name`.
  std::unique_ptr<TFormSetupD> open(const QString& name) {
    // Only the name is carried into link.Current, as the chooser leaves it; prepare() then selects
    // that controller in the editor's list.
    link.Current = {};
    link.Current.name = name;
    auto w = std::make_unique<TFormSetupD>(session);
    // This stands in for showing the comparison window and copies its grid as row texts. Each call
    // clears first, so the list holds only the last comparison shown; an equal comparison never
    // calls it, so the list stays as it was.
    w->setComparisonShower([this](TForm_Setup_Porownanie& c) {
      shownComparison.clear();
      for (int r = 0; r < c.grid()->rowCount(); ++r) shownComparison.append(c.rowTexts(r));
    });
    // prepare() runs after the shower is installed, so the hook is in place before the window
    // fills its list and grid.
    w->prepare();
    return w;
  }

  // Runs an operation and waits for its completion.
  bool finish(TFormSetupD& w) {
    // Operations run on a worker thread; events are pumped until busy() clears, and the result
    // tells whether it did.
    return pumpUntil([&] { return !w.busy(); });
  }

  // Column 0 holds the function label ("F - 04"), column 1 its name and column 2 the formatted
  // value.
  QString valueText(TFormSetupD& w, int row) { return w.grid()->item(row, 2)->text(); }

  // Reads the stored setup row straight from the database, bypassing the editor, which separates
  // what was posted from what only sits in the edited record. The column name is spliced into the
  // SQL text because identifiers cannot be bound.
  QVariant storedField(int id, const QString& field) {
    return dm().database().scalar(QStringLiteral("SELECT \"%1\" FROM \"setup\" WHERE \"ID_STEROWNIKA\" = ?").arg(field),
                                  {id});
  }

  shell::Session session;
  QList<QStringList> shownComparison;
};

// Builds a setup image that is zero except at the listed positions. Each value is masked to 16
// bits, so -5 becomes the word 0xFFFB, which the editor later shows as -0.5.
sim::Controller::SetupWords words(std::initializer_list<std::pair<int, int>> set) {
  sim::Controller::SetupWords w{};
  for (const auto& [n, v] : set) w[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(v & 0xFFFF);
  return w;
}

}  // namespace

// Two controllers of different types and protocols; the editor opens on the one the chooser named,
// with that type's label and its 56 functions.
TEST_F(SetupEditorTest, OpensOnTheChosenControllerWithItsTypesFunctions) {
  controller(QStringLiteral("Parzelnik 1"), 3, QStringLiteral("TYP: pvx372"), 1);
  controller(QStringLiteral("Wędzarnia 2"), 4, QStringLiteral("TYP: pvx5300"), 0);
  auto w = open(QStringLiteral("Wędzarnia 2"));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Setup"));
  EXPECT_EQ(w->controllers()->count(), 2);
  EXPECT_EQ(w->controllers()->currentText(), QStringLiteral("Wędzarnia 2"));
  EXPECT_EQ(w->typeLabel()->text(), QStringLiteral(" PVX - 5300"));
  EXPECT_EQ(w->pages()->currentWidget()->objectName(), QStringLiteral("TabSheet_Setup"));
  QTableWidget* g = w->grid();
  ASSERT_EQ(g->rowCount(), 56);
  EXPECT_EQ(g->horizontalHeaderItem(1)->text(), QStringLiteral("Nazwa funkcji"));
  EXPECT_EQ(g->horizontalHeaderItem(2)->text(), QStringLiteral("Wartość"));
  EXPECT_EQ(g->item(0, 0)->text(), QStringLiteral("F - 00"));
  EXPECT_EQ(g->item(55, 0)->text(), QStringLiteral("F - 55"));
  EXPECT_EQ(g->item(4, 1)->text(), QStringLiteral("Korekta czujnika temperatury komory"));
  // F04 has one decimal place, so a stored 0 shows as 0.0, right-aligned to eight characters.
  EXPECT_EQ(valueText(*w, 4), QStringLiteral("     0.0"));
  // Row 3 is an options function, so the stored 0 shows the text of its first option rather than a
  // number.
  EXPECT_EQ(valueText(*w, 3), QStringLiteral("°C")) << "option 0 of the unit";
  // Captions.
  for (const auto& [name, caption] :
       {std::pair{"Bit_Popraw", "&Popraw"}, std::pair{"Bit_Czytaj", "Czytaj"}, std::pair{"Bit_Wyslij", "&Wyślij"},
        std::pair{"Bit_Porownaj", "Po&równaj"}, std::pair{"Bit_Pomoc", "&Pomoc"}, std::pair{"Bit_Zamknij", "Zamknij"}})
    EXPECT_EQ(w->findChild<QPushButton*>(QLatin1String(name))->text(), QString::fromUtf8(caption)) << name;
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label_DataWysl"))->text(), QStringLiteral("Data wysłania:"));
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label_Modyfikacja"))->text(), QStringLiteral("Modyfikacja"));
  EXPECT_GE(w->minimumWidth(), 515);
  EXPECT_GE(w->minimumHeight(), 300);

  // The other controller: its own set (61 functions, the last one kept on the PC only).
  ASSERT_TRUE(w->changeController(0));
  EXPECT_EQ(w->grid()->rowCount(), 61);
  EXPECT_EQ(w->typeLabel()->text(), QStringLiteral(" PVX - 372"));
  // Only the last row, F60, carries a tooltip, marking the function kept on the PC; its neighbour
  // F59 carries none.
  EXPECT_FALSE(w->grid()->item(60, 2)->toolTip().isEmpty());
  EXPECT_TRUE(w->grid()->item(59, 2)->toolTip().isEmpty());
  EXPECT_TRUE(dialogs_.texts().isEmpty());
}

// A type whose function list is empty gets the setup page with a single blank row, while a type
// the editor does not know gets the unknown-device page.
TEST_F(SetupEditorTest, TypesWithoutAListOrUnknown) {
  controller(QStringLiteral("Bęben"), 3, QStringLiteral("TYP: pvn417"), 1);
  controller(QStringLiteral("TDZ"), 4, QStringLiteral("tdz6000"), 1);
  controller(QStringLiteral("Obcy"), 5, QStringLiteral("TYP: xq100"), 1);
  controller(QStringLiteral("Nowy"), 6, QString(), 1);
  auto w = open(QStringLiteral("Bęben"));
  EXPECT_EQ(w->pages()->currentWidget()->objectName(), QStringLiteral("TabSheet_Setup"));
  EXPECT_EQ(w->grid()->rowCount(), 1);
  EXPECT_TRUE(w->grid()->item(0, 1)->text().isEmpty());
  // editFunction refuses a row that has no function behind it.
  EXPECT_FALSE(w->editFunction(0)) << "nothing to edit";
  for (const char* name : {"TDZ", "Obcy"}) {
    ASSERT_TRUE(w->changeController(w->controllers()->findText(QString::fromUtf8(name))));
    EXPECT_EQ(w->pages()->currentWidget()->objectName(), QStringLiteral("TabSheet_Nieznane")) << name;
    EXPECT_TRUE(w->typeLabel()->text().isEmpty()) << name;
  }
  ASSERT_TRUE(w->changeController(w->controllers()->findText(QStringLiteral("Nowy"))));
  EXPECT_EQ(w->typeLabel()->text(), QStringLiteral("Typ sterownika ? "));
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label_Nieznane"))->text(), QStringLiteral("Nieznane urządzenie"));
}

TEST_F(SetupEditorTest, EditedSentReadBackAndComparedEqualOnBothProtocols) {
  // Each protocol gets its own name and address, so both simulated controllers can live on COM 1
  // without answering for each other.
  for (const int protocol : {0, 1}) {
    SCOPED_TRACE(protocol);
    const QString name = QStringLiteral("Wędzarnia %1").arg(protocol);
    const int address = 4 + protocol;
    sim::Controller& c = addSimulated(com1, address, QStringLiteral("pvx5300"),
                                      protocol == 0 ? sim::Protocol::Memory : sim::Protocol::Block);
    const int id = controller(name, address, QStringLiteral("TYP: pvx5300"), protocol);
    // Word 4 holds -5; with one decimal place it reads as -0.5.
    c.setSetup(words({{0, 7}, {4, -5}, {7, 2}}));
    auto w = open(name);
    dialogs_.clear();

    // Read: into the record, not posted; F04 -5 shows as -0.5.
    ASSERT_TRUE(w->read());
    EXPECT_TRUE(w->busy());
    QPointer<controllers::TForm_Proces_Infd> progress = w->progressWindow();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Proszę czekać ...: ") + name);
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("Bit_Zamknij"))->isEnabled());
    EXPECT_FALSE(w->controllers()->isEnabled());
    EXPECT_TRUE(w->findChild<QProgressBar*>(QStringLiteral("Animate1"))->isVisibleTo(w.get()));
    // A second request while one is running is refused.
    EXPECT_FALSE(w->read()) << "one transaction at a time";
    ASSERT_TRUE(finish(*w));
    // The QPointer turns null once the editor has deleted its progress window.
    EXPECT_TRUE(pumpUntil([&] { return progress.isNull(); })) << "the progress window closes";
    EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Setup - odczytany")});
    // A read fills the edited record and marks it unsaved, but posts nothing, so the stored F04
    // keeps its earlier 0.
    EXPECT_TRUE(w->unsaved());
    EXPECT_EQ(valueText(*w, 4), QStringLiteral("    -0.5"));
    EXPECT_EQ(valueText(*w, 7), QStringLiteral("termopara J"));
    EXPECT_EQ(storedField(id, QStringLiteral("F04")).toInt(), 0) << "not posted by the read";

    // Edited: the correction becomes -1.5 (stored -15).
    w->setValueEditor([](const store::SetupFunction& f, int value, QWidget*) -> std::optional<int> {
      EXPECT_EQ(f.kind(), SetupValueKind::Decimal);
      EXPECT_EQ(value, -5);
      return -15;
    });
    ASSERT_TRUE(w->editFunction(4));
    EXPECT_EQ(valueText(*w, 4), QStringLiteral("    -1.5"));

    // Sent (confirmed), posted with its date.
    dialogs_.clear();
    // Yes answers the send confirmation; a send also posts the record.
    dialogs_.script({Dialogs::Answer::Yes});
    ASSERT_TRUE(w->send());
    ASSERT_TRUE(finish(*w));
    EXPECT_EQ(dialogs_.texts(), (QStringList{QStringLiteral("Wysłać SETUP do sterownika: %1").arg(name),
                                             QStringLiteral("Setup - wysłany")}));
    EXPECT_FALSE(w->unsaved());
    // Sending posted the record: the stored F04 is now -15 and the send date is filled.
    EXPECT_EQ(storedField(id, QStringLiteral("F04")).toInt(), -15);
    EXPECT_FALSE(storedField(id, QStringLiteral("DATA_WYSL")).isNull());
    // -15 reaches the controller as the 16-bit word 0xFFF1.
    EXPECT_EQ(c.setup()[4], 0xFFF1);

    // Read back and compared: equal.
    dialogs_.clear();
    // compare() reads the controller and matches it against the PC record. An equal result is
    // reported in a message and never calls the shower.
    ASSERT_TRUE(w->compare());
    ASSERT_TRUE(finish(*w));
    EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Setup na komputerze i w sterowniku wyglądają jednakowo!")});
    EXPECT_TRUE(shownComparison.isEmpty());
    ASSERT_TRUE(w->read());
    ASSERT_TRUE(finish(*w));
    EXPECT_EQ(valueText(*w, 4), QStringLiteral("    -1.5")) << "-15 came back as it went";
    // The second read left the record unsaved, so closing asks; No drops the read values and lets
    // the window close.
    dialogs_.script({Dialogs::Answer::No});
    EXPECT_TRUE(w->mayClose());
  }
}

// The PC differs from the controller at F01 (0 against 1), F59 (5 against 12) and F60, but F60
// never travels, so only two rows are listed.
TEST_F(SetupEditorTest, DifferencesListedWithNamesOnlyForWhatTravels) {
  sim::Controller& c = addSimulated(com1, 4, QStringLiteral("pvx372"), sim::Protocol::Block);
  const int id = controller(QStringLiteral("Parzelnik"), 4, QStringLiteral("TYP: pvx372"), 1);
  c.setSetup(words({{1, 1}, {59, 12}}));
  {
    // The PC record is changed before the window opens, by locating the controller's setup row,
    // setting values and posting.
    store::Dataset& t = *dm().Tab_Setup;
    store::locateSetupRecord(t, id);
    store::setSetupValue(t, 60, 2);  // "Język komunikatów": never travels
    store::setSetupValue(t, 59, 5);
    t.post();
  }
  auto w = open(QStringLiteral("Parzelnik"));
  ASSERT_TRUE(w->compare());
  ASSERT_TRUE(finish(*w));
  // Differences go to the comparison window instead of a message.
  EXPECT_TRUE(dialogs_.texts().isEmpty());
  ASSERT_EQ(shownComparison.size(), 2);
  // Column 2 holds the controller's value (1) and column 3 the PC's (0), both right-aligned to ten
  // characters.
  EXPECT_EQ(shownComparison[0], (QStringList{QStringLiteral("  F01"), QStringLiteral("Prędkość transmisji"),
                                             QStringLiteral("         1"), QStringLiteral("         0")}));
  EXPECT_EQ(shownComparison[1][0], QStringLiteral("  F59"));
  EXPECT_EQ(shownComparison[1][2], QStringLiteral("        12"));
  EXPECT_EQ(shownComparison[1][3], QStringLiteral("         5"));
  EXPECT_EQ(w->comparison().windowTitle(), QStringLiteral("Wynik porówania Setup "));
  EXPECT_EQ(w->comparison().grid()->horizontalHeaderItem(3)->text(), QStringLiteral("   KWZ  "));

  // A read keeps F60 as the PC had it.
  ASSERT_TRUE(w->read());
  ASSERT_TRUE(finish(*w));
  EXPECT_EQ(valueText(*w, 60), QStringLiteral("niemiecki"));
  EXPECT_EQ(valueText(*w, 59), QStringLiteral("      12"));
}

TEST_F(SetupEditorTest, ClosingAfterAReadAndNoKeepsThePcsSetup) {
  sim::Controller& c = addSimulated(com1, 4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  const int id = controller(QStringLiteral("Wędzarnia"), 4, QStringLiteral("TYP: pvx5300"), 0);
  c.setSetup(words({{0, 9}}));
  auto w = open(QStringLiteral("Wędzarnia"));
  ASSERT_TRUE(w->read());
  ASSERT_TRUE(finish(*w));
  dialogs_.clear();
  // Cancel on the three-way question keeps the window open.
  dialogs_.script({Dialogs::Answer::Cancel});
  EXPECT_FALSE(w->mayClose()) << "Cancel keeps the window";
  // No lets the window close and discards the read: the stored F00 stays 0 instead of the
  // controller's 9.
  dialogs_.script({Dialogs::Answer::No});
  EXPECT_TRUE(w->mayClose());
  const auto shown = dialogs_.shown();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0].kind, Dialogs::Kind::YesNoCancel);
  EXPECT_EQ(shown[0].text, QStringLiteral("Czy chcesz zapisać zmiany setupu na PC dla sterownika: Wędzarnia ?"));
  EXPECT_EQ(storedField(id, QStringLiteral("F00")).toInt(), 0);
  EXPECT_FALSE(w->unsaved());
  // The placement is kept under the editor's own section.
  QSettings placement(dir_.path(QStringLiteral("Brevald.ini")), QSettings::IniFormat);
  EXPECT_TRUE(placement.contains(QStringLiteral("KWZ_Setup/NameWidth")));
}

// When the controller is switched, the question offers only Yes and No. Yes posts the 17 into
// Dwa's record before the switch.
TEST_F(SetupEditorTest, ChangingTheControllerAfterAnEditAsksWithoutCancel) {
  controller(QStringLiteral("Jeden"), 3, QStringLiteral("TYP: pvx5300"), 1);
  const int two = controller(QStringLiteral("Dwa"), 4, QStringLiteral("TYP: pvx5300"), 1);
  auto w = open(QStringLiteral("Dwa"));
  w->setValueEditor([](const store::SetupFunction&, int, QWidget*) -> std::optional<int> { return 17; });
  ASSERT_TRUE(w->editFunction(0));
  dialogs_.clear();
  dialogs_.script({Dialogs::Answer::Yes});
  ASSERT_TRUE(w->changeController(w->controllers()->findText(QStringLiteral("Jeden"))));
  const auto shown = dialogs_.shown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].kind, Dialogs::Kind::YesNo);
  EXPECT_EQ(shown[0].text, QStringLiteral("Czy chcesz zapisać zmiany setupu na PC dla sterownika: Dwa ?"));
  EXPECT_EQ(storedField(two, QStringLiteral("F00")).toInt(), 17);
  // After the switch the grid shows Jeden's own record, which has 0 at F00.
  EXPECT_EQ(valueText(*w, 0), QStringLiteral("       0")) << "the other controller's own record";

  // Edited again and answered No: dropped.
  ASSERT_TRUE(w->editFunction(0));
  dialogs_.script({Dialogs::Answer::No});
  ASSERT_TRUE(w->changeController(w->controllers()->findText(QStringLiteral("Dwa"))));
  EXPECT_EQ(valueText(*w, 0), QStringLiteral("      17"));
}

// A record that was never read or edited gets an extra question before the usual send
// confirmation. No stops the send there, and the controller keeps its 9.
TEST_F(SetupEditorTest, ARecordNeverReadNorEditedIsSentOnlyWhenConfirmedTwice) {
  sim::Controller& c = addSimulated(com1, 4, QStringLiteral("pvx5300"), sim::Protocol::Block);
  c.setSetup(words({{0, 9}}));
  controller(QStringLiteral("Wędzarnia"), 4, QStringLiteral("TYP: pvx5300"), 1);
  auto w = open(QStringLiteral("Wędzarnia"));
  dialogs_.script({Dialogs::Answer::No});
  EXPECT_FALSE(w->send());
  ASSERT_EQ(dialogs_.texts().size(), 1);
  EXPECT_TRUE(dialogs_.texts()[0].contains(QStringLiteral("nie był odczytany ani zmieniany")));
  EXPECT_EQ(c.setup()[0], 9);
  dialogs_.clear();
  // The extra question is passed, but the usual confirmation is refused, so nothing is sent.
  dialogs_.script({Dialogs::Answer::Yes, Dialogs::Answer::No});
  EXPECT_FALSE(w->send()) << "the usual confirmation still asked";
  dialogs_.script({Dialogs::Answer::Yes, Dialogs::Answer::Yes});
  ASSERT_TRUE(w->send());
  ASSERT_TRUE(finish(*w));
  // Sending the untouched PC record puts its 0 over the controller's 9.
  EXPECT_EQ(c.setup()[0], 0);
}

// The line answers as pvx372 while the record says pvx5300, so the read is refused with a message.
// The record stays clean and the window idle.
TEST_F(SetupEditorTest, FailuresAreToldAndLeaveTheWindowIdle) {
  sim::Controller& c = addSimulated(com1, 4, QStringLiteral("pvx372"), sim::Protocol::Block);
  const int id = controller(QStringLiteral("Wędzarnia"), 4, QStringLiteral("TYP: pvx5300"), 1);
  c.setSetup(words({{0, 9}}));
  auto w = open(QStringLiteral("Wędzarnia"));
  // The controller on the line is another type than its record says.
  ASSERT_TRUE(w->read());
  ASSERT_TRUE(finish(*w));
  EXPECT_EQ(dialogs_.texts(),
            QStringList{QStringLiteral("Sterownik zgłasza inny typ niż zapisany na liście sterowników")});
  EXPECT_FALSE(w->unsaved());
  EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("Bit_Zamknij"))->isEnabled());
  // A port that does not exist.
  dm().database().exec(QStringLiteral("UPDATE \"logger\" SET \"Com\" = 7 WHERE \"Id_numer\" = ?"), {id});
  dm().Tab_logger->refresh();
  // The only controller is selected again so that the editor picks up the changed port.
  ASSERT_TRUE(w->changeController(0));
  dialogs_.clear();
  ASSERT_TRUE(w->compare());
  ASSERT_TRUE(finish(*w));
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Wybrany port komunikacyjny nie istnieje w tym systemie")});
  EXPECT_EQ(dialogs_.shown()[0].kind, Dialogs::Kind::Error);
}

// The setup table is dropped while the read is in flight, so storing the result fails. The failure
// is reported and busy() still clears.
TEST_F(SetupEditorTest, ASetupReadThatCannotBeStoredSaysWriteError) {
  sim::Controller& c = addSimulated(com1, 4, QStringLiteral("pvx5300"), sim::Protocol::Block);
  controller(QStringLiteral("Wędzarnia"), 4, QStringLiteral("TYP: pvx5300"), 1);
  c.setSetup(words({{0, 9}}));
  auto w = open(QStringLiteral("Wędzarnia"));
  ASSERT_TRUE(w->read());
  // The table goes while the controller is being read.
  dm().database().exec(QStringLiteral("DROP TABLE \"setup\""));
  ASSERT_TRUE(finish(*w));
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Write Error")});
  EXPECT_FALSE(w->busy());
}

// A click right after a completion: the end of the finished command's thread
// arrives after the next command started, and must not end that one.
TEST_F(SetupEditorTest, TheEndOfTheLastCommandsThreadLeavesTheNextOneRunning) {
  sim::Controller& c = addSimulated(com1, 4, QStringLiteral("pvx5300"), sim::Protocol::Block);
  const int id = controller(QStringLiteral("Wędzarnia"), 4, QStringLiteral("TYP: pvx5300"), 1);
  c.setSetup(words({{0, 7}, {4, -5}}));
  auto w = open(QStringLiteral("Wędzarnia"));
  ASSERT_TRUE(w->read());
  // Only the window's own messages are delivered: the read completes while
  // the notice of its thread's end still waits in the queue.
  QElapsedTimer guard;
  guard.start();
  // Only PostedMessage events addressed to the window are delivered, so the read can complete
  // while its thread-finished notice stays queued. The loop gives up after 20 seconds.
  while (w->busy() && guard.elapsed() < 20000) {
    QCoreApplication::sendPostedEvents(w.get(), PostedMessage::eventType());
    QThread::msleep(1);
  }
  ASSERT_FALSE(w->busy());
  dialogs_.clear();
  dialogs_.script({Dialogs::Answer::Yes});
  // The send starts while that stale notice is still pending. finish() then delivers it, and it
  // must not end the send.
  ASSERT_TRUE(w->send());
  ASSERT_TRUE(finish(*w));
  EXPECT_EQ(dialogs_.texts(), (QStringList{QStringLiteral("Wysłać SETUP do sterownika: Wędzarnia"),
                                           QStringLiteral("Setup - wysłany")}));
  // The send date is only set once the send has run to the end.
  EXPECT_FALSE(storedField(id, QStringLiteral("DATA_WYSL")).isNull()) << "the send was seen through";
}

TEST_F(SetupEditorTest, AnulujInTheProgressWindowStopsTheTransaction) {
  sim::Controller& c = addSimulated(com1, 4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  controller(QStringLiteral("Wędzarnia"), 4, QStringLiteral("TYP: pvx5300"), 0);
  // The controller does not answer, so the transaction can end only through the interruption.
  c.injectFault({sim::FaultKind::NoAnswer, 0});
  auto w = open(QStringLiteral("Wędzarnia"));
  // The worker is held at its first wait until "Anuluj" has been pressed.
  controllers::shots::HoldingClock holding;
  holding.held = true;
  const controllers::shots::ClockSwap swap(&holding);
  ASSERT_TRUE(w->read());
  ASSERT_TRUE(w->progressWindow());
  w->progressWindow()->cancelPressed();
  // Delivering the cancel sets the link's interrupt request.
  QCoreApplication::processEvents();
  EXPECT_TRUE(link.InterruptRequest);
  // Releasing the clock lets the worker see the request and end with the interruption message.
  holding.held = false;
  ASSERT_TRUE(finish(*w));
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Przerwano transmisję z urządzeniem")});
  EXPECT_TRUE(pumpUntil([&] { return w->progressWindow() == nullptr; }));
}

// --- the value dialog ---------------------------------------------------------

class SetupValueDialogTest : public ::testing::Test {};

// Bounds and value are stored in tenths when precision is 1: -100..100 shows as -10.0..10.0. The
// initial 125 means 12.5, which is clamped to 10.0, and -0.5 is saved as -5.
TEST_F(SetupValueDialogTest, DecimalRangeShownAndKeptWithinItsBounds) {
  store::SetupFunction f;
  f.name = QStringLiteral("Korekta");
  f.described = true;
  f.from = -100;
  f.to = 100;
  f.precision = 1;
  TFormSetupEdit d(f, 125);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Edycja Wartości Funkcji"));
  EXPECT_EQ(d.kind(), SetupValueKind::Decimal);
  EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Label_Opis"))->text(), QStringLiteral("Korekta"));
  EXPECT_EQ(d.rangeText(), QStringLiteral(" -10.0 do   10.0"));
  EXPECT_TRUE(d.decimal()->isVisibleTo(&d));
  EXPECT_FALSE(d.spin()->isVisibleTo(&d));
  EXPECT_DOUBLE_EQ(d.decimal()->value(), 10.0) << "12.5 lies beyond the range";
  d.decimal()->setValue(-0.5);
  d.save();
  EXPECT_EQ(d.result(), -5);
  d.decimal()->setValue(-99);
  EXPECT_DOUBLE_EQ(d.decimal()->value(), -10.0);
}

// Bounds beyond a 16-bit word are cut to -32768..32767, so 40000 becomes 32767. result() stays
// empty until save(), and reject() keeps it empty.
TEST_F(SetupValueDialogTest, WholeNumbersAndWhatAWordCarries) {
  store::SetupFunction f;
  f.described = true;
  f.from = -50000;
  f.to = 70000;
  TFormSetupEdit d(f, 12);
  EXPECT_EQ(d.kind(), SetupValueKind::Range);
  EXPECT_EQ(d.rangeText(), QStringLiteral("-32768 ... 32767"));
  EXPECT_EQ(d.spin()->value(), 12);
  d.spin()->setValue(40000);
  EXPECT_EQ(d.chosenValue(), 32767);
  EXPECT_FALSE(d.result()) << "nothing kept before Zapisz";
  d.reject();
  EXPECT_FALSE(d.result());
}

// Options store the value in each row, not the row's position. Function 230 borrows 205's options
// through -205, so stored 9 selects "automatyczny" and choosing index 2 saves 4.
TEST_F(SetupValueDialogTest, OptionsStoreTheirValueNotTheirPosition) {
  store::SetupFunctions catalogue;
  catalogue.addName(205, QStringLiteral("Tryb"));
  catalogue.addRow(205, false, 1, 9, 0, 1, QStringLiteral("ręczny"));
  catalogue.addRow(205, false, 0, 0, 0, 9, QStringLiteral("automatyczny"));
  catalogue.addRow(205, false, 0, 0, 0, 4, QStringLiteral("serwisowy"));
  catalogue.addName(230, QStringLiteral("Tryb zapasowy"));
  catalogue.addRow(230, false, 0, 0, 0, -205, {});
  // A function lending another's options (-205), its stored value 9.
  TFormSetupEdit d(catalogue.function(230), 9);
  EXPECT_EQ(d.kind(), SetupValueKind::Options);
  ASSERT_EQ(d.options()->count(), 3);
  EXPECT_EQ(d.options()->itemText(2), QStringLiteral("serwisowy"));
  EXPECT_EQ(d.options()->currentText(), QStringLiteral("automatyczny"));
  d.options()->setCurrentIndex(2);
  d.save();
  EXPECT_EQ(d.result(), 4);
  // A stored value no option has: none chosen, and Zapisz keeps it.
  TFormSetupEdit none(catalogue.function(205), 5);
  EXPECT_EQ(none.options()->currentIndex(), -1);
  none.save();
  EXPECT_EQ(none.result(), 5);
}
