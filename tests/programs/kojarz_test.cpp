// The program management window over a real database and simulated
// controllers on both protocols, with the real worker thread: the lists,
// the slot assignments, and programs written, sent, read back and compared.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTabWidget>
#include <stdexcept>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/shots_holdingclock.h"
#include "controllers/shots_recording.h"
#include "link/programtransfer.h"
#include "link/threadcommands.h"
#include "link/twatekrs.h"
#include "programs/tform_porownaj_programy.h"
#include "programs/tform_program.h"
#include "programs/tform_programy_kojarz.h"
#include "tests/programs/programsfixture.h"

using programs::TForm_Porownaj_programy;
using programs::TForm_Program;
using programs::TForm_Programy_Kojarz;
using Dialog = Dialogs::Answer;

namespace {

const QString kSmoking = QStringLiteral("typ: pvx5300");
// Row indexes into the window's type list, as passed to chooseType. They are not the type's own
// index: choosing row 0 is expected to report typeIndex 1.
constexpr int kPvx5300 = 0;  // rows of the type list
constexpr int kPv900kor = 2;

// While it lives, a worker thread waits at its first pause until released
// (the windows' thread never waits).
struct HeldWorker {
  // The hold is set before any transfer is started, so the worker started afterwards stops at its
  // first pause and the test can inspect the busy window.
  HeldWorker() { clock.held = true; }
  // Releasing on destruction lets the worker go on even when a failed ASSERT leaves the test
  // before its own release() call.
  ~HeldWorker() { release(); }
  // Can be called early, as the tests do; the destructor then only clears the flag a second time.
  void release() { clock.held = false; }
  controllers::shots::HoldingClock clock;
  // Declared after clock because members are built in declaration order and this one is given
  // clock's address; it is destroyed first, so it never outlives clock.
  controllers::shots::ClockSwap installed{&clock};
};

// Builds the window lazily over the fixture's session. It records what the comparison-result
// window would show instead of showing it, and offers helpers that drive the window the way a user
// would.
class KojarzTest : public programs_testing::ProgramsTest {
 protected:
  // The window is created on the first call and kept in w until w.reset(), so every call within a
  // test returns the same window.
  TForm_Programy_Kojarz& window() {
    if (!w) {
      w = std::make_unique<TForm_Programy_Kojarz>(session);
      // The result runner is installed once, at creation. It copies the caption and every row as
      // "first cell|second cell", e.g. "    3|różnice w parametrach", which the comparisons below
      // check.
      w->setResultRunner([this](TForm_Porownaj_programy& r) {
        resultCaption = r.windowTitle();
        resultRows.clear();
        for (int i = 0; i < r.rowCount(); ++i)
          resultRows.append(r.cellText(i, 0) + QLatin1Char('|') + r.cellText(i, 1));
      });
    }
    return *w;
  }
  // The window opened on the smoking chamber "Wędzarnia 1".
  TForm_Programy_Kojarz& opened(int protocol = 1) {
    // The simulated controller and the stored controller record share address 5, so transfers from
    // the window reach the simulated one. Protocol 0 selects the memory protocol and anything else
    // the block protocol, and the record's id is kept for mapping checks.
    addSimulated(com1, 5, QStringLiteral("pvx5300"), protocol == 0 ? sim::Protocol::Memory : sim::Protocol::Block);
    controller = storeTypedController(QStringLiteral("Wędzarnia 1"), QStringLiteral("TYP: pvx5300"), 1, 5, protocol);
    TForm_Programy_Kojarz& k = window();
    // prepare() fills the lists first. Choosing type row 0 and then controller row 0 picks
    // "Wędzarnia 1", the only controller of that type stored here.
    k.prepare();
    k.chooseType(kPvx5300);
    k.chooseController(0);
    return k;
  }
  // Valid only after opened() has added a simulated controller to com1.
  sim::Controller& simulated() { return *com1.controllers().front(); }
  // Widgets are found by their form object names, such as "Bit_Wyslij"; the window must already
  // exist in w.
  QPushButton* buttonNamed(const QString& name) { return w->findChild<QPushButton*>(name); }
  bool waitIdle() {
    // Pumps events until the window leaves its busy state. The tests ASSERT on the returned value.
    return pumpUntil([this] { return !w->busy(); });
  }
  // "Dopisz" with the editor filled as a technologist fills it.
  void writeProgram(const QString& name, const QList<QStringList>& rows) {
    // The runner captures name and rows by reference. It is cleared again before writeProgram
    // returns, so it never outlives them.
    window().setEditorRunner([&](TForm_Program& e) {
      e.prepare();
      auto* box = e.findChild<QLineEdit*>(QStringLiteral("DBEdit1"));
      box->selectAll();
      box->insert(name);
      for (int r = 0; r < rows.size(); ++r) {
        e.setCursor(r + 1, TForm_Program::StepName);
        e.openEditor();
        e.chooseStepName(rows[r][0].toInt());
        for (int c = TForm_Program::Hours; c <= TForm_Program::Humidity; ++c) {
          e.setCursor(r + 1, c);
          e.openEditor();
          static_cast<QLineEdit*>(e.openedEditor())->setText(rows[r][c - 1]);
          // Each typed value must be accepted by the editor. EXPECT records a failure without
          // stopping the remaining cells.
          EXPECT_TRUE(e.leaveEditor());
        }
      }
      // Answers with Yes the question the editor asks when it is closed.
      dialogs_.script({Dialog::Yes});
      EXPECT_TRUE(e.requestClose());
    });
    // The "Dopisz" action opens the editor through the runner set above.
    window().addProgram();
    // Cleared so no later action reuses a runner holding references to this call's arguments.
    window().setEditorRunner({});
  }
  // Counts programs of every type, not only the chosen one.
  int programCount() { return count(QStringLiteral("SELECT COUNT(*) FROM \"prg_main\"")); }

  // Null until window() first runs; tests reset it to build a fresh window.
  std::unique_ptr<TForm_Programy_Kojarz> w;
  // Database id of the controller stored by opened(), used to look up its slot mappings.
  int controller = 0;
  QString resultCaption;
  QStringList resultRows;
};

// The smoking program of the pictures: drying, smoking, cooking.
const QList<QStringList> kHamRows = {
    {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("40"), QStringLiteral("55"), QStringLiteral("0"),
     QStringLiteral("30")},
    {QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("65"), QStringLiteral("45"),
     QStringLiteral("40")},
    {QStringLiteral("8"), QStringLiteral("2"), QStringLiteral("30"), QStringLiteral("78"), QStringLiteral("72"),
     QStringLiteral("95")},
};

// The parameter is the protocol as opened() takes it: 0 for memory, 1 for block.
class KojarzTransferTest : public KojarzTest, public ::testing::WithParamInterface<int> {};

}  // namespace

// The stored order differs from the listed order, so the expectations show that both lists are
// sorted by name. They also show that only controllers and programs of the chosen type are listed;
// "Parnik" appears under neither.
TEST_F(KojarzTest, TypesListTheirControllersAndPrograms) {
  storeTypedController(QStringLiteral("Wędzarnia 2"), QStringLiteral("TYP: pvx5300"), 1, 6, 1);
  storeTypedController(QStringLiteral("Wędzarnia 1"), QStringLiteral("TYP: pvx5300"), 1, 5, 1);
  storeTypedController(QStringLiteral("Suszarnia"), QStringLiteral("TYP: pv900kor"), 1, 7, 1);
  storeTypedController(QStringLiteral("Parnik"), QStringLiteral("TYP: pvx372"), 1, 8, 1);
  storeProgram(QStringLiteral("Szynka"), kSmoking);
  storeProgram(QStringLiteral("Boczek"), kSmoking);
  storeProgram(QStringLiteral("Kabanosy"), QStringLiteral("typ: pv900kor"));
  TForm_Programy_Kojarz& k = window();
  EXPECT_EQ(k.windowTitle(), QStringLiteral("Programowanie procesów technologicznych"));
  auto* pages = k.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->tabText(0), QStringLiteral("Programy technologiczne"));
  EXPECT_EQ(pages->tabText(1), QStringLiteral("Warunki końca dla cykli oraz stany przekaźników"));
  EXPECT_EQ(pages->tabText(2), QStringLiteral("Stany specj. przekaźników"));
  k.prepare();
  // Before a type is chosen, the controller list stays empty.
  EXPECT_TRUE(k.controllerNames().isEmpty()) << "no type chosen yet";
  k.chooseType(kPvx5300);
  EXPECT_EQ(programs::CurrentControllerType::instance().typeText, kSmoking);
  EXPECT_EQ(programs::CurrentControllerType::instance().typeIndex, 1);
  EXPECT_EQ(k.controllerNames(), (QStringList{QStringLiteral("Wędzarnia 1"), QStringLiteral("Wędzarnia 2")}));
  EXPECT_EQ(k.programNames(), (QStringList{QStringLiteral("Boczek"), QStringLiteral("Szynka")}));
  EXPECT_TRUE(k.slotTexts().isEmpty()) << "no controller chosen";
  // Without a chosen controller the program panel stays hidden.
  EXPECT_TRUE(k.findChild<QWidget*>(QStringLiteral("Panel_Programy"))->isHidden());
  k.chooseType(kPv900kor);
  EXPECT_EQ(k.controllerNames(), QStringList{QStringLiteral("Suszarnia")});
  EXPECT_EQ(k.programNames(), QStringList{QStringLiteral("Kabanosy")});
}

// One program is mapped three times. Only a mapping whose stored type text equals the chosen
// type's text fills a slot. pvx5300 slots are shown from 1 to 50 and pv900kor slots from 0 to 49,
// each padded to two places.
TEST_F(KojarzTest, SlotsAreNumberedAsTheTypeNumbersThem) {
  const int dryer = storeTypedController(QStringLiteral("Suszarnia"), QStringLiteral("TYP: pv900kor"), 1, 7, 1);
  const int oven = storeTypedController(QStringLiteral("Wędzarnia"), QStringLiteral("TYP: pvx5300"), 1, 5, 1);
  const int odd = storeProgram(QStringLiteral("Szynka 100% %1 %s"), kSmoking);
  store::ProgramStore store(dm());
  store.assign(oven, 1, odd, kSmoking);
  store.assign(oven, 2, odd, QStringLiteral("typ: pvx6741"));
  store.assign(dryer, 1, odd, QStringLiteral("typ: pv900kor"));
  TForm_Programy_Kojarz& k = window();
  k.prepare();
  k.chooseType(kPvx5300);
  k.chooseController(0);
  QStringList items = k.slotTexts();
  // Both types show 50 slots.
  ASSERT_EQ(items.size(), 50);
  EXPECT_EQ(items[0], QStringLiteral("[ 1] Szynka 100% %1 %s")) << "the name is never read as a format";
  EXPECT_EQ(items[1], QStringLiteral("[ 2] < brak >")) << "made under another type";
  EXPECT_EQ(items[49], QStringLiteral("[50] < brak >"));
  k.chooseType(kPv900kor);
  k.chooseController(0);
  items = k.slotTexts();
  ASSERT_EQ(items.size(), 50);
  EXPECT_EQ(items[0], QStringLiteral("[ 0] Szynka 100% %1 %s")) << "slot number 1 shown as 0";
  EXPECT_EQ(items[49], QStringLiteral("[49] < brak >"));
}

// Each action missing a selection shows its own message and changes nothing;
// dialogs_.texts().last() is the latest message shown.
TEST_F(KojarzTest, AssigningAndClearingSlotsAskForWhatIsMissing) {
  TForm_Programy_Kojarz& k = opened();
  storeProgram(QStringLiteral("Szynka"), kSmoking);
  k.prepare();
  k.assignProgram();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybierz program i spróbuj ponownie !"));
  k.chooseProgram(QStringLiteral("Szynka"));
  k.assignProgram();
  EXPECT_EQ(dialogs_.texts().last(),
            QStringLiteral("Wybierz pod jakim numerem chcesz umieścić program i spróbuj ponownie !"));
  k.clearSlot();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybierz jaki numer chcesz wyczyścić i spróbuj ponownie !"));
  // List row 3 is slot number 4 for this type, hence the "[ 4]" text and mapping(controller, 4).
  k.setCurrentSlot(3);
  k.assignProgram();
  EXPECT_EQ(k.slotTexts()[3], QStringLiteral("[ 4] Szynka"));
  // The mapping stores the type text chosen at assignment time.
  EXPECT_EQ(store::ProgramStore(dm()).mapping(controller, 4)->typeText, kSmoking);
  k.setCurrentSlot(3);
  k.clearSlot();
  EXPECT_EQ(k.slotTexts()[3], QStringLiteral("[ 4] < brak >"));
  // An empty name clears the program choice, so edit and delete have nothing to act on.
  k.chooseProgram({});
  k.editProgram();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybierz program, który chcesz poprawić i spróbuj ponownie !"));
  k.deleteProgram();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybierz program, który chcesz usunąć i spróbuj ponownie !"));
}

// The stray mapping sits at slot 30 under the smoking type, while its program belongs to another
// type. Seven programs are stored out of name order.
TEST_F(KojarzTest, AssignAllFillsTheFirstSlotsAndClearsTheRest) {
  TForm_Programy_Kojarz& k = opened();
  const int stray = storeProgram(QStringLiteral("Stary"), QStringLiteral("typ: pvx6741"));
  store::ProgramStore(dm()).assign(controller, 30, stray, kSmoking);
  for (const char* name : {"G", "A", "F", "B", "E", "C", "D"}) storeProgram(QString::fromLatin1(name), kSmoking);
  k.prepare();
  k.assignAllPrograms();
  const QStringList items = k.slotTexts();
  ASSERT_EQ(items.size(), 50);
  // asprintf("[%2d] ") gives "[ 1] " for i = 0, and QChar(u'A' + i) gives 'A', so slots 1 to 7
  // hold A to G in name order.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(items[i], QString::asprintf("[%2d] ", i + 1) + QChar(u'A' + i));
  for (int i = 7; i < 50; ++i) EXPECT_TRUE(items[i].endsWith(QStringLiteral("< brak >"))) << i;
  EXPECT_FALSE(store::ProgramStore(dm()).mapping(controller, 30));
  // Assigning all does not leave the window busy, nor any status or progress behind.
  EXPECT_FALSE(k.busy());
  EXPECT_TRUE(k.statusText().isEmpty());
  EXPECT_EQ(k.progressPercent(), 0);
}

TEST_F(KojarzTest, DeletingAProgramFreesItsSlots) {
  TForm_Programy_Kojarz& k = opened();
  storeProgram(QStringLiteral("Kiełbasa"), kSmoking, {{1, step(1, 0, 60, 0, 0, 1)}});
  k.prepare();
  k.chooseProgram(QStringLiteral("Kiełbasa"));
  k.setCurrentSlot(0);
  k.assignProgram();
  // A No answer leaves the program in place; the Yes answer below removes it, its slot mapping and
  // its steps.
  dialogs_.script({Dialog::No});
  k.deleteProgram();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Czy chcesz usunąć program Kiełbasa"));
  EXPECT_EQ(k.programNames(), QStringList{QStringLiteral("Kiełbasa")});
  dialogs_.script({Dialog::Yes});
  k.deleteProgram();
  EXPECT_TRUE(k.programNames().isEmpty());
  EXPECT_EQ(k.slotTexts()[0], QStringLiteral("[ 1] < brak >"));
  EXPECT_FALSE(store::ProgramStore(dm()).mapping(controller, 1)) << "no mapping left to name a later program";
  // The program's step rows are gone too.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"prg_cykl\"")), 0);
}

TEST_F(KojarzTest, NothingMarkedIsNothingSent) {
  TForm_Programy_Kojarz& k = opened();
  k.selectSlots({});
  k.readPrograms();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Nie wybrałeś programów do aktualizacji !"));
  k.comparePrograms();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Nie wybrałeś programów do porównania !"));
  // A marked slot that shows "< brak >" is unmarked; nothing is left.
  k.selectSlots({0, 1});
  EXPECT_FALSE(k.sendPrograms());
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybierz programy do przesłania i spróbuj ponownie !"));
  EXPECT_FALSE(k.busy());
  // The simulated controller received no request at all.
  EXPECT_TRUE(simulated().requests().isEmpty());
}

// One program makes the full round trip on each protocol: written in the editor, put in list row 2
// (slot 3), sent, compared, read back, then changed on the controller and compared again.
TEST_P(KojarzTransferTest, AProgramWrittenSentReadBackAndComparedEqual) {
  const int protocol = GetParam();
  TForm_Programy_Kojarz& k = opened(protocol);
  writeProgram(QStringLiteral("Szynka wędzona"), kHamRows);
  ASSERT_EQ(k.programNames(), QStringList{QStringLiteral("Szynka wędzona")});
  k.chooseProgram(QStringLiteral("Szynka wędzona"));
  k.setCurrentSlot(2);
  k.assignProgram();
  ASSERT_EQ(k.slotTexts()[2], QStringLiteral("[ 3] Szynka wędzona"));

  // Send.
  k.selectSlots({2});
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(k.sendPrograms());
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Czy wysłać zaznaczone programy ?"));
  ASSERT_TRUE(waitIdle());
  // The controller keeps at most 16 characters of a name, so only that much of the name is
  // compared.
  EXPECT_EQ(simulated().programName(3).trimmed(), QStringLiteral("Szynka wędzona").left(16).trimmed());
  const QByteArray sent = simulated().programSteps(3);
  // Two 10-byte slices of the sent steps, at offsets 0 and 20, are checked against fixed bytes.
  EXPECT_EQ(sent.mid(0, 10), QByteArray::fromHex("0028370000001e000200"));
  EXPECT_EQ(sent.mid(20, 10), QByteArray::fromHex("021e4e0048005f000800"));

  // Compare: equal.
  dialogs_.clear();
  ASSERT_TRUE(k.comparePrograms());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(dialogs_.texts(),
            QStringList{QStringLiteral("Parametry programów w PC zgodne ze wybranym sterownikiem !")});

  // Read back and save.
  const int before = programCount();
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(k.readPrograms());
  // The status is set as soon as the read starts, before the worker ends.
  EXPECT_EQ(k.statusText(), QStringLiteral("Odbieranie programów"));
  ASSERT_TRUE(waitIdle());
  // The save question is asked after the read ends and is answered by the Yes scripted before the
  // read.
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Czy zapisać odebrane programy ?"));
  ASSERT_EQ(programCount(), before + 1);
  // The memory protocol does not report names: the slot's number names it.
  const QString received =
      protocol == 0 ? QStringLiteral("Odebrany -  3") : QStringLiteral("Odebrany - Szynka wędzona");
  EXPECT_TRUE(k.programNames().contains(received)) << k.programNames().join(',').toStdString();
  store::ProgramStore store(dm());
  const auto id = store.findProgram(received, kSmoking);
  ASSERT_TRUE(id);
  const store::ProgramSteps steps = store.steps(*id);
  // A read program is saved with 20 steps, however many were written.
  EXPECT_EQ(steps.size(), 20u);
  // The third row of kHamRows, {8, 2, 30, 78, 72, 95}, comes back as step(2, 30, 78, 72, 95, 8):
  // its step-name code moves to the last argument.
  EXPECT_EQ(steps.at(3), step(2, 30, 78, 72, 95, 8));
  // Numer_programu holds the list row, 2, for slot 3.
  EXPECT_EQ(count(QStringLiteral("SELECT \"Numer_programu\" FROM \"prg_main\" WHERE \"Id\" = ?"), {*id}), 2);

  // The controller's program changed by hand: the comparison says where.
  QByteArray changed = sent;
  changed[12] = 66;  // step 2's chamber temperature
  simulated().setProgram(3, changed, QStringLiteral("Szynka wędzona"));
  // Slot 5 has no program assigned on the PC, so the comparison lists it as missing there. Slot
  // numbers in the result are padded to five places.
  k.selectSlots({2, 4});
  ASSERT_TRUE(k.comparePrograms());
  EXPECT_EQ(k.statusText(), QStringLiteral("Porównywanie programów"));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(resultCaption, QStringLiteral("Wynik porównania programów PC i sterownika"));
  EXPECT_EQ(resultRows,
            (QStringList{QStringLiteral("    3|różnice w parametrach"), QStringLiteral("    5|brak programu na PC")}));
}

TEST_P(KojarzTransferTest, ReadingASlotTwiceUpdatesTheSameProgram) {
  TForm_Programy_Kojarz& k = opened(GetParam());
  // An empty name makes the saved program take its name from the slot number.
  simulated().setProgram(5, kwzlink::encodeWireSteps({kwzlink::ProgramStep{1, 0, 60, 0, 0, 1}}), {});
  k.selectSlots({4});
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(k.readPrograms());
  ASSERT_TRUE(waitIdle());
  store::ProgramStore store(dm());
  const auto id = store.findProgram(QStringLiteral("Odebrany -  5"), kSmoking);
  ASSERT_TRUE(id) << k.programNames().join(',').toStdString();
  // List row 4, slot 5.
  EXPECT_EQ(count(QStringLiteral("SELECT \"Numer_programu\" FROM \"prg_main\" WHERE \"Id\" = ?"), {*id}), 4);
  EXPECT_EQ(store.steps(*id).size(), 20u);
  const int programs = programCount();
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(k.readPrograms());
  ASSERT_TRUE(waitIdle());
  // The second read updates the program saved by the first rather than adding another: the count
  // and the id stay the same.
  EXPECT_EQ(programCount(), programs);
  EXPECT_EQ(store.findProgram(QStringLiteral("Odebrany -  5"), kSmoking), id);
}

// The held worker keeps the send running while the window's state is checked.
TEST_P(KojarzTransferTest, TheBusyWindowHoldsItsControlsUntilTheTransferEnds) {
  TForm_Programy_Kojarz& k = opened(GetParam());
  const int ham = storeProgram(QStringLiteral("Szynka"), kSmoking, {{1, step(1, 0, 60, 0, 0, 1)}});
  store::ProgramStore(dm()).assign(controller, 1, ham, kSmoking);
  k.prepare();
  // Bytes take their time on the line, as on a real one: an interrupted
  // wait ends before the answer is in.
  com1.setLineSpeedEmulation(true);
  HeldWorker held;
  const int programs = programCount();
  k.selectSlots({0});
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(k.sendPrograms());
  EXPECT_TRUE(k.busy());
  EXPECT_EQ(k.statusText(), QStringLiteral("Wysyłanie programów"));
  // All nine action buttons and the slot list are off, and the interrupt button is shown.
  auto controlsOff = [&] {
    for (const char* name : {"Bit_Wyslij", "Bit_Czytaj", "Bit_Porownaj", "Bit_Dopisz", "Bit_Popraw", "Bit_Usun",
                             "Bit_Przypisz", "Bit_Wszystkie", "Bit_Zamknij"})
      EXPECT_FALSE(buttonNamed(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_FALSE(k.findChild<QListWidget*>(QStringLiteral("SlotList"))->isEnabled());
    EXPECT_FALSE(buttonNamed(QStringLiteral("Bit_Przerwij"))->isHidden());
  };
  controlsOff();
  // Opening the window again while the worker runs must not turn the controls back on.
  k.prepare();  // opened again while the worker runs
  controlsOff();

  // sendPostedEvents delivers the progress message to k at once; 1 of 3 shows as 33.
  postMessage(&k, msg::TransferProgress, 1, 3);
  QCoreApplication::sendPostedEvents(&k);
  EXPECT_EQ(k.progressPercent(), 33);

  dialogs_.script({Dialog::No});
  // Answering No keeps the busy window open.
  EXPECT_FALSE(k.requestClose());
  EXPECT_EQ(dialogs_.texts().last(),
            QStringLiteral("Trwa komunikacja ze sterownikiem. Wskazane jest, aby zaczekać na jej zakończenie.\r\n"
                           "Czy chcesz zamknąć to okno ?"));

  // "Przerwij": the send stops and says so, and nothing on the PC changed.
  k.interrupt();
  held.release();
  ASSERT_TRUE(waitIdle());
  // The message names the controller in capital letters.
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Przerwano transmisję z urządzeniem: WĘDZARNIA 1"));
  EXPECT_TRUE(buttonNamed(QStringLiteral("Bit_Wyslij"))->isEnabled());
  EXPECT_TRUE(buttonNamed(QStringLiteral("Bit_Przerwij"))->isHidden());
  EXPECT_TRUE(k.statusText().isEmpty());
  EXPECT_EQ(k.progressPercent(), 0);
  EXPECT_EQ(programCount(), programs);
  // Slot 1 on the controller still holds only zero bytes, so nothing was written.
  EXPECT_EQ(simulated().programSteps(1), QByteArray(200, '\0'));
}

TEST_P(KojarzTransferTest, ClosedDuringAReadTheWindowStillTakesItsEnd) {
  TForm_Programy_Kojarz& k = opened(GetParam());
  simulated().setProgram(2, kwzlink::encodeWireSteps({kwzlink::ProgramStep{0, 50, 62, 0, 0, 3}}), {});
  HeldWorker held;
  k.selectSlots({1});
  ASSERT_TRUE(k.readPrograms());
  // The first Yes confirms closing during the read. The second answers the save question asked
  // when the read ends, which is still shown and acted on.
  dialogs_.script({Dialog::Yes, Dialog::Yes});
  EXPECT_TRUE(k.requestClose());
  held.release();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Czy zapisać odebrane programy ?"));
  EXPECT_TRUE(store::ProgramStore(dm()).findProgram(QStringLiteral("Odebrany -  2"), kSmoking));
}

TEST_P(KojarzTransferTest, AFailedReadIsToldAndNothingIsSaved) {
  TForm_Programy_Kojarz& k = opened(GetParam());
  // The simulated controller gives no answer, so the read fails.
  simulated().injectFault({sim::FaultKind::NoAnswer, 0});
  const int programs = programCount();
  k.selectSlots({0, 1});
  ASSERT_TRUE(k.readPrograms());
  ASSERT_TRUE(waitIdle());
  // The only message is the failure; no save question follows.
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("brak połączenia")}) << "no save question";
  EXPECT_EQ(programCount(), programs);
}

// Names each instance after its protocol.
INSTANTIATE_TEST_SUITE_P(BothProtocols, KojarzTransferTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Memory" : "Block"; });

TEST_F(KojarzTest, ProgramTablesThatCannotBeOpenedAreTold) {
  // Tab_Cykl is closed before its table is dropped. structureChanged() lets the window's later
  // open find the table missing.
  dm().Tab_Cykl->close();
  dm().database().exec(QStringLiteral("DROP TABLE \"prg_cykl\""));
  dm().database().structureChanged();
  TForm_Programy_Kojarz& k = window();
  k.prepare();
  // prepare() reports the failed open and turns off the buttons that write programs.
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wystąpił błąd otwarcia pliku PROGRAMÓW !"));
  for (const char* name : {"Bit_Dopisz", "Bit_Popraw", "Bit_Usun"})
    EXPECT_FALSE(buttonNamed(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(KojarzTest, ASlotMappedUnderAnotherTypeIsNeverSent) {
  TForm_Programy_Kojarz& k = opened();
  const int other =
      storeProgram(QStringLiteral("Szynka 6741"), QStringLiteral("typ: pvx6741"), {{1, step(1, 0, 60, 0, 0, 1)}});
  // The mapping's type text differs from the chosen type, so slot 1 shows as empty.
  store::ProgramStore(dm()).assign(controller, 1, other, QStringLiteral("typ: pvx6741"));
  k.prepare();
  EXPECT_EQ(k.slotTexts()[0], QStringLiteral("[ 1] < brak >"));
  k.selectSlots({0});
  // The slot counts as empty when sending too, so nothing reaches the controller.
  EXPECT_FALSE(k.sendPrograms());
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybierz programy do przesłania i spróbuj ponownie !"));
  EXPECT_TRUE(simulated().requests().isEmpty());
}

TEST_F(KojarzTest, ACommandThatFailsWithoutItsCompletionStillEndsTheBusyState) {
  TForm_Programy_Kojarz& k = opened();
  // A command that fails unexpectedly ends its thread without message 1124.
  kwzlink::registerThreadCommand(kwzlink::command::ReadPrograms,
                                 {[](kwzlink::CommandContext&) { throw std::runtime_error("broken"); }, QString()});
  // The guard rebuilds the built-in command table and re-registers its ReadPrograms entry, so
  // later tests get the real command even if an ASSERT ends this one early.
  const auto restore = qScopeGuard([] {
    QHash<int, kwzlink::ThreadCommand> builtIn;
    kwzlink::registerProgramCommands(builtIn);
    kwzlink::registerThreadCommand(kwzlink::command::ReadPrograms, builtIn.value(kwzlink::command::ReadPrograms));
  });
  k.selectSlots({0});
  ASSERT_TRUE(k.readPrograms());
  // The busy state still ends: waitIdle succeeds and the read button is enabled again.
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(buttonNamed(QStringLiteral("Bit_Czytaj"))->isEnabled());
  // A failed command never reaches the save question.
  EXPECT_FALSE(dialogs_.texts().contains(QStringLiteral("Czy zapisać odebrane programy ?")));
}

TEST_F(KojarzTest, ThePlacementIsKeptInBrevald) {
  TForm_Programy_Kojarz& k = window();
  k.show();
  k.resize(900, 640);
  // Hiding the window stores its geometry under Kwz_programy/Geometry in Brevald.ini.
  k.hide();
  QSettings ini(dir_.path(QStringLiteral("Brevald.ini")), QSettings::IniFormat);
  EXPECT_FALSE(ini.value(QStringLiteral("Kwz_programy/Geometry")).toByteArray().isEmpty());
  // Destroying the window makes window() build a new one, which must restore the stored size.
  w.reset();
  TForm_Programy_Kojarz& again = window();
  EXPECT_EQ(again.size(), QSize(900, 640));
}
