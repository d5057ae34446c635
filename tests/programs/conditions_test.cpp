// The conditions page of the program management window over a real
// database and simulated controllers, with the real worker thread: the
// sets of a type and their binding to controllers, and a set written in the
// editor, sent, compared, changed in the controller and read back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/shots_holdingclock.h"
#include "link/programtransfer.h"
#include "programs/tform_porownaj_programy.h"
#include "programs/tform_prog_warunki.h"
#include "programs/tform_programy_kojarz.h"
#include "store/module/conditionstore.h"
#include "tests/programs/programsfixture.h"

using programs::TForm_Porownaj_programy;
using programs::TForm_Prog_Warunki;
using programs::TForm_Programy_Kojarz;
using store::ConditionStore;
using Dialog = Dialogs::Answer;

namespace {

// Stored type texts differ from this one in letter case ("TYP: pvx5300"), yet they still match it
// (see the first test).
const QString kSmoking = QStringLiteral("typ: pvx5300");
// Index passed to chooseType; the pvx5300 is the first row of the window's type list.
constexpr int kPvx5300 = 0;  // rows of the type list

class ConditionsPageTest : public programs_testing::ProgramsTest {
 protected:
  // The window on the smoking chamber "Wędzarnia 1" (and a second one that
  // is not simulated), type PVX - 5300, second page.
  TForm_Programy_Kojarz& opened(int protocol = 1) {
    // Protocol 0 makes the simulation answer the Memory protocol and any other value the Block
    // protocol. The first stored controller repeats the simulation's 5 and protocol, while the
    // others do not. The third is of another type, so the page does not list it.
    addSimulated(com1, 5, QStringLiteral("pvx5300"), protocol == 0 ? sim::Protocol::Memory : sim::Protocol::Block);
    controller = storeTypedController(QStringLiteral("Wędzarnia 1"), QStringLiteral("TYP: pvx5300"), 1, 5, protocol);
    other = storeTypedController(QStringLiteral("Wędzarnia 2 - boczki"), QStringLiteral("TYP: pvx5300"), 2, 6, 1);
    storeTypedController(QStringLiteral("Suszarnia"), QStringLiteral("TYP: pv900kor"), 2, 7, 1);
    w = std::make_unique<TForm_Programy_Kojarz>(session);
    // The comparison result window is never shown. Its caption, first header, and each row's two
    // cells joined by "|" are copied out, so tests can check what a comparison found.
    w->setResultRunner([this](TForm_Porownaj_programy& r) {
      resultCaption = r.windowTitle();
      resultHeader = r.headerText(0);
      resultRows.clear();
      for (int i = 0; i < r.rowCount(); ++i) resultRows.append(r.cellText(i, 0) + QLatin1Char('|') + r.cellText(i, 1));
    });
    w->prepare();
    w->chooseType(kPvx5300);
    // The type must be chosen before switching to page 1, the conditions page, whose lists follow
    // the chosen type.
    w->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    return *w;
  }
  // com1 holds only the one controller added in opened(), so front() is the "Wędzarnia 1"
  // simulation.
  sim::Controller& simulated() { return *com1.controllers().front(); }
  bool waitIdle() {
    // The result is false when the window is still busy once pumpUntil gives up; callers assert it
    // before reading results of the worker thread.
    return pumpUntil([this] { return !w->busy(); });
  }
  // A name that is not found gives 0, the same value linkOf gives for an unbound controller.
  int setIdOf(const QString& name) { return ConditionStore(dm()).findSet(name, kSmoking).value_or(0); }
  int linkOf(int id) {
    // Reads the controller's Link_War from its logger row, which holds the id of the bound set, or
    // 0 once it is unbound.
    return count(QStringLiteral("SELECT \"Link_War\" FROM \"logger\" WHERE \"Id_numer\" = ?"), {id});
  }
  // A set stored straight into the table.
  int storeSet(const QString& name, const QString& type = kSmoking) {
    // The dataset is opened only when needed, then a row is appended and posted. The posted row's
    // ID_Sterownika is returned as the set's id, which bind() and linkOf() use.
    store::Dataset& t = *dm().Tab_prog_Warunki;
    if (!t.active()) t.open();
    t.append();
    t.setValue(QStringLiteral("Nazwa_warunku"), name);
    t.setValue(QStringLiteral("Typ_sterownika"), type);
    t.post();
    return t.asInt(QStringLiteral("ID_Sterownika"));
  }
  int rowOf(const QString& name) {
    // Items of bound controllers carry "->set name"; controllerOfItem takes the controller's name
    // back even when the name itself contains " - ".
    const QStringList items = w->conditionControllerItems();
    for (int i = 0; i < items.size(); ++i)
      if (ConditionStore::controllerOfItem(items[i]) == name) return i;
    // -1 means not listed; passing it on to chooseConditionController would choose no controller.
    return -1;
  }
  // "Dopisz" with the editor filled: name, cycle 1 ends on condition 4 with
  // relays 1 and 24, cycle 3 ends on 10 with relay 7.
  void writeSet(const QString& name) {
    // The runner is called with the editor in place of showing it. It captures name by reference,
    // and it is cleared right after addSet, so it is never called once writeSet has returned.
    w->setConditionEditorRunner([&](TForm_Prog_Warunki& e) {
      e.prepare();
      e.findChild<QLineEdit*>(QStringLiteral("DBEdit1"))->insert(name);
      e.chooseCondition(4);
      e.clickRelay(1);
      e.clickRelay(24);
      // Pages count from 0, so page 2 is cycle 3; this is why endConditions()[2] holds 10 after
      // the send.
      e.selectPage(2);
      e.chooseCondition(10);
      e.clickRelay(7);
      // This answers the save question asked when the editor closes; requestClose must succeed for
      // the set to be stored.
      dialogs_.script({Dialog::Yes});
      EXPECT_TRUE(e.requestClose());
    });
    w->addSet();
    w->setConditionEditorRunner({});
  }

  std::unique_ptr<TForm_Programy_Kojarz> w;
  int controller = 0;
  int other = 0;
  QString resultCaption, resultHeader;
  QStringList resultRows;
};

}  // namespace

TEST_F(ConditionsPageTest, ListsShowTheTypesSetsAndControllersWithTheirBindings) {
  storeSet(QStringLiteral("Wędzenie"));
  storeSet(QStringLiteral("Parzenie"), QStringLiteral("TYP: PVX5300"));  // the type, other letter case
  storeSet(QStringLiteral("Suszenie"), QStringLiteral("typ: pv900kor"));
  TForm_Programy_Kojarz& k = opened();
  // Sets are listed by name, not in stored order. The pv900kor set is left out, while the set
  // whose type differs only in letter case is kept.
  EXPECT_EQ(k.setNames(), (QStringList{QStringLiteral("Parzenie"), QStringLiteral("Wędzenie")}));
  EXPECT_EQ(k.conditionControllerItems(),
            (QStringList{QStringLiteral("Wędzarnia 1"), QStringLiteral("Wędzarnia 2 - boczki")}));
  EXPECT_TRUE(k.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->isTabEnabled(1));
  // The controller combo box is not used on the conditions page; controllers are chosen from the
  // item list instead.
  EXPECT_TRUE(k.findChild<QWidget*>(QStringLiteral("ComboBox_Sterownik"))->isHidden());

  // Binding asks for what is missing.
  k.bindSet();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybierz ustawienie i spróbuj ponownie !"));
  k.chooseSet(QStringLiteral("Wędzenie"));
  k.bindSet();
  EXPECT_EQ(dialogs_.texts().last(),
            QStringLiteral("Wybierz sterownik do którego chcesz przypisać ustawienie i spróbuj ponownie !"));
  k.unbindSet();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybierz sterownik i spróbuj ponownie !"));

  // A controller whose name has a hyphen is still found from its item.
  k.chooseConditionController(rowOf(QStringLiteral("Wędzarnia 2 - boczki")));
  k.bindSet();
  // The link holds the set's id, and the item gains "->Wędzenie", while "Wędzarnia 1" stays
  // unbound.
  EXPECT_EQ(linkOf(other), setIdOf(QStringLiteral("Wędzenie")));
  EXPECT_EQ(k.conditionControllerItems(),
            (QStringList{QStringLiteral("Wędzarnia 1"), QStringLiteral("Wędzarnia 2 - boczki->Wędzenie")}));
  k.unbindSet();
  EXPECT_EQ(linkOf(other), 0);

  k.chooseSet(QStringLiteral("Parzenie"));
  // Binding to all covers every listed controller of the type, and unbindAll clears both links
  // back to 0.
  k.bindSetToAll();
  EXPECT_EQ(k.conditionControllerItems(),
            (QStringList{QStringLiteral("Wędzarnia 1->Parzenie"), QStringLiteral("Wędzarnia 2 - boczki->Parzenie")}));
  k.unbindAll();
  EXPECT_EQ(linkOf(controller), 0);
  EXPECT_EQ(linkOf(other), 0);
}

TEST_F(ConditionsPageTest, DeletingASetRemovesItsBindings) {
  const int set = storeSet(QStringLiteral("Wędzenie"));
  const int kept = storeSet(QStringLiteral("Parzenie"));
  TForm_Programy_Kojarz& k = opened();
  // Bindings are made in the store after the window opened, so the item list shown may lag behind
  // them until deleteSet refreshes it.
  ConditionStore(dm()).bind({controller}, set);
  ConditionStore(dm()).bind({other}, kept);
  k.deleteSet();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybierz pozycję, którą chcesz usunąć i spróbuj ponownie !"));
  k.chooseSet(QStringLiteral("Wędzenie"));
  // Answering No keeps both the set and its binding.
  dialogs_.script({Dialog::No});
  k.deleteSet();
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Czy chcesz usunąć Wędzenie ?"));
  EXPECT_EQ(linkOf(controller), set);
  // Answering Yes removes the set, clears only the links pointing at it, and rewrites the item
  // list.
  dialogs_.script({Dialog::Yes});
  k.deleteSet();
  EXPECT_EQ(k.setNames(), QStringList{QStringLiteral("Parzenie")});
  EXPECT_EQ(linkOf(controller), 0);
  EXPECT_EQ(linkOf(other), kept) << "a binding to another set stays";
  EXPECT_EQ(k.conditionControllerItems(),
            (QStringList{QStringLiteral("Wędzarnia 1"), QStringLiteral("Wędzarnia 2 - boczki->Parzenie")}));
}

TEST_F(ConditionsPageTest, ASetWrittenSentComparedAndReadBack) {
  TForm_Programy_Kojarz& k = opened();
  writeSet(QStringLiteral("Szynka gotowana"));
  ASSERT_EQ(k.setNames(), QStringList{QStringLiteral("Szynka gotowana")});
  k.chooseSet(QStringLiteral("Szynka gotowana"));
  k.chooseConditionController(rowOf(QStringLiteral("Wędzarnia 1")));
  k.bindSet();
  ASSERT_EQ(linkOf(controller), setIdOf(QStringLiteral("Szynka gotowana")));

  // Send.
  dialogs_.clear();
  // The Yes answers the question that confirms sending to the chosen controllers; without it
  // sendConditions would not start.
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(k.sendConditions());
  EXPECT_EQ(k.statusText(), QStringLiteral("Wysyłanie parametrów cykli"));
  // While the worker thread sends, the send button is disabled and the interrupt button is shown;
  // both return once the window is idle.
  EXPECT_FALSE(k.findChild<QPushButton*>(QStringLiteral("Bit_WWyslij"))->isEnabled());
  EXPECT_FALSE(k.findChild<QPushButton*>(QStringLiteral("Bit_WPrzerwij"))->isHidden());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Czy wysłać do zaznaczonych sterowników ?")});
  // Conditions are indexed from 0 by cycle: cycle 1 is [0] and cycle 3 is [2].
  EXPECT_EQ(simulated().endConditions()[0], 4);
  EXPECT_EQ(simulated().endConditions()[2], 10);
  // Relay n sets bit n-1 of the cycle's word. Relays 1 and 24 give 0x000001 | 0x800000 = 0x800001,
  // and relay 7 alone gives 0x40.
  EXPECT_EQ(simulated().relayWords()[0], 0x800001u);
  EXPECT_EQ(simulated().relayWords()[2], 0x40u);
  EXPECT_TRUE(k.findChild<QPushButton*>(QStringLiteral("Bit_WWyslij"))->isEnabled());

  // Compare: equal.
  dialogs_.clear();
  ASSERT_TRUE(k.compareConditions());
  EXPECT_EQ(k.statusText(), QStringLiteral("Porównywanie procesów"));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(dialogs_.texts(),
            QStringList{QStringLiteral("Parametry procesów w PC zgodne są z ustawionymi w wybranym sterowniku !")});

  // Changed at the chamber: relays of cycle 1, end condition of cycle 3 and
  // of cycle 22 (which the PC keeps at 0).
  auto conditions = simulated().endConditions();
  // relays[0] = 1 drops relay 24 from cycle 1. conditions[2] = 11 changes cycle 3's end, and
  // conditions[21] = 2 gives cycle 22 an end the PC set never had.
  auto relays = simulated().relayWords();
  relays[0] = 1;
  conditions[2] = 11;
  conditions[21] = 2;
  simulated().setConditions(conditions, relays);
  ASSERT_TRUE(k.compareConditions());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(resultCaption, QStringLiteral("Wynik porównania procesów PC i sterownika"));
  EXPECT_EQ(resultHeader, QStringLiteral("   LP "));
  // One row per difference, in cycle order, numbered from 1 and padded to five characters; the
  // relay difference is named by cycle, not by relay.
  EXPECT_EQ(resultRows,
            (QStringList{QStringLiteral("    1|ustawienia przekaźnika dla cyklu ") + programs::cycleLabel(1, 1),
                         QStringLiteral("    2|warunek końca dla cyklu ") + programs::cycleLabel(1, 3),
                         QStringLiteral("    3|warunek końca dla cyklu ") + programs::cycleLabel(1, 22)}));

  // Read back and save as a new set.
  dialogs_.clear();
  dialogs_.script({Dialog::Yes});
  // The Yes answers the question about saving the received data, which is stored as a new set next
  // to the original.
  ASSERT_TRUE(k.readConditions());
  EXPECT_EQ(k.statusText(), QStringLiteral("Odbieranie procesów"));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Czy zapisać odebrany proces ?")});
  ASSERT_EQ(k.setNames().size(), 2);
  // The received set's name is "Odebrany " followed by a moment; only its day is checked, as the
  // time part is not fixed by the test.
  const QString received = k.setNames().filter(QStringLiteral("Odebrany ")).value(0);
  EXPECT_TRUE(received.startsWith(QStringLiteral("Odebrany 2024-03-01 "))) << received.toStdString();
  const auto set = ConditionStore(dm()).set(setIdOf(received));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->typeText, kSmoking);
  // The read-back set holds the controller's changed values, not the PC's: relay word 1 with relay
  // 24 gone, and 11 for cycle 3.
  EXPECT_EQ(set->relayWords[0], 1);
  EXPECT_EQ(set->relayWords[23], 0);
  EXPECT_EQ(set->endConditions[0], 4);
  EXPECT_EQ(set->endConditions[2], 11);
}

// A click right after a completion: the end of the finished command's thread
// arrives after the next command started, and must not end that one.
TEST_F(ConditionsPageTest, TheEndOfTheLastCommandsThreadLeavesTheNextOneRunning) {
  TForm_Programy_Kojarz& k = opened();
  writeSet(QStringLiteral("Szynka gotowana"));
  k.chooseSet(QStringLiteral("Szynka gotowana"));
  k.chooseConditionController(rowOf(QStringLiteral("Wędzarnia 1")));
  k.bindSet();
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(k.sendConditions());
  // Only the window's own messages are delivered: the send completes while
  // the notice of its thread's end still waits in the queue.
  QElapsedTimer guard;
  guard.start();
  // Only PostedMessage events addressed to k are delivered, for at most 20 seconds, with a 1 ms
  // pause to let the worker run. Any other posted event, such as the notice of the thread's end,
  // stays queued for waitIdle below.
  while (k.busy() && guard.elapsed() < 20000) {
    QCoreApplication::sendPostedEvents(&k, PostedMessage::eventType());
    QThread::msleep(1);
  }
  ASSERT_FALSE(k.busy());
  dialogs_.clear();
  // The old thread's end notice is delivered while this comparison runs; the comparison must still
  // finish and report equality.
  ASSERT_TRUE(k.compareConditions());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(dialogs_.texts(),
            QStringList{QStringLiteral("Parametry procesów w PC zgodne są z ustawionymi w wybranym sterowniku !")});
}

TEST_F(ConditionsPageTest, ASendNeedsAChosenControllerWithASet) {
  TForm_Programy_Kojarz& k = opened();
  // With no controller chosen, nothing is asked and the send is refused at once.
  EXPECT_FALSE(k.sendConditions());
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybierz sterowniki i spróbuj ponownie !"));
  k.chooseConditionController(rowOf(QStringLiteral("Wędzarnia 1")));
  // Answering No to the confirmation also refuses, before the set is looked up.
  dialogs_.script({Dialog::No});
  EXPECT_FALSE(k.sendConditions());
  dialogs_.script({Dialog::Yes});
  EXPECT_FALSE(k.sendConditions());
  // With Yes, the chosen controller has no bound set; the message names it in capitals and joins
  // its two lines with \r\n.
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wybrany sterownik WĘDZARNIA 1 nie posiada przypisanych "
                                                    "ustawień !\r\nAnulowano wysłanie ustawień"));
  // Comparing without a set on the PC is no comparison.
  ASSERT_TRUE(k.compareConditions());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Błąd przy porównaniu procesów !"));
  EXPECT_FALSE(k.busy());
  EXPECT_TRUE(simulated().blockWrites().isEmpty());
}

TEST_F(ConditionsPageTest, AMemoryProtocolControllerIsToldInterrupted) {
  // Protocol 0 makes the simulation speak the Memory protocol; the read is reported as interrupted
  // without a single request, and no row reaches prg_war.
  TForm_Programy_Kojarz& k = opened(0);
  k.chooseConditionController(rowOf(QStringLiteral("Wędzarnia 1")));
  ASSERT_TRUE(k.readConditions());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Przerwano transmisję z urządzeniem: WĘDZARNIA 1"));
  EXPECT_TRUE(simulated().requests().isEmpty());
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM prg_war")), 0);
}

TEST_F(ConditionsPageTest, ASecondSetOfTheSameNameIsRefused) {
  storeSet(QStringLiteral("Odebrany 2024-03-01 12:00:00"));
  // An empty buffer is enough, since the name clash is what the test expects to make the save
  // fail.
  kwzlink::ProgramTransferBuffer b;
  EXPECT_THROW(ConditionStore(dm()).saveReceived(b, kSmoking, QStringLiteral("Odebrany 2024-03-01 12:00:00")),
               store::StoreError);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM prg_war")), 1);
  EXPECT_EQ(dm().Tab_prog_Warunki->state(), store::Dataset::State::Browse);
}
