// The cycle conditions and relays editor over a real database: what a page
// shows of its cycle, what leaving it stores, the relay pictures, and
// closing with or without saving.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>

#include "programs/conditiontexts.h"
#include "programs/tform_prog_warunki.h"
#include "store/module/conditionstore.h"
#include "tests/programs/programsfixture.h"

using programs::TForm_Prog_Warunki;
using Dialog = Dialogs::Answer;

namespace {

// Exercises the cycle conditions and relays editor on the data module's conditions table: storeSet
// appends and posts a set and leaves the table on it, and editor builds a fresh editor for a type
// index and prepares it as showing would, replacing the previous one. Each page is one of 20
// cycles; leaving a page, or clicking a relay, writes its chosen condition and its relay word (bit
// n for relay n + 1) into the current row. Closing asks whether to save once the table is in edit
// or insert, and scripted dialog answers decide between posting and cancelling. Saving needs a
// non-empty name not used by another set of the same type.
const QString kSmoking = QStringLiteral("typ: pvx5300");

class WarunkiTest : public programs_testing::ProgramsTest {
 protected:
  // The table is opened before any test appends or edits a row.
  WarunkiTest() { table().open(); }
  store::Dataset& table() { return *dm().Tab_prog_Warunki; }

  // A stored set, the table left on it.
  int storeSet(const QString& name, const QList<std::pair<QString, QVariant>>& values = {},
               const QString& type = kSmoking) {
    store::Dataset& t = table();
    t.append();
    t.setValue(QStringLiteral("Nazwa_warunku"), name);
    t.setValue(QStringLiteral("Typ_sterownika"), type);
    for (const auto& [field, value] : values) t.setValue(field, value);
    t.post();
    // The posted set's key is ID_Sterownika, which ConditionStore lookups take.
    return t.asInt(QStringLiteral("ID_Sterownika"));
  }
  // The editor for a type, prepared as a showing prepares it.
  TForm_Prog_Warunki& editor(int typeIndex = 1) {
    // Each call replaces the previous editor, so a test can build several in turn.
    e = std::make_unique<TForm_Prog_Warunki>(dm());
    e->setTypeIndex(typeIndex);
    e->prepare();
    return *e;
  }
  std::optional<store::ConditionStore::ConditionSet> stored(int id) { return store::ConditionStore(dm()).set(id); }
  bool editing() const {
    // table() is non-const, hence the cast; both Edit and Insert count as having unsaved changes.
    const auto s = const_cast<WarunkiTest*>(this)->table().state();
    return s == store::Dataset::State::Edit || s == store::Dataset::State::Insert;
  }

  std::unique_ptr<TForm_Prog_Warunki> e;
};

}  // namespace

TEST_F(WarunkiTest, PagesAndConditionsFollowTheType) {
  storeSet(QStringLiteral("Wędzenie"));
  struct Case {
    int typeIndex;
    QString page1, page20, condition4;
  };
  const Case cases[] = {
      {1,
       QStringLiteral("OSADZANIE"),
       {},
       QStringLiteral("[4] -osiągnięcie czasu zadanego lub przekroczenie "
                      "wartości zadanej temperatury w komorze")},
      {7, {}, {}, QStringLiteral("[4] -górne przekroczenie zadanej temperatury lub osiągnięcie zadanego czasu")},
      {4, QStringLiteral("1"), QStringLiteral("20"),
       QStringLiteral("[4] -osiągnięcie czasu zadanego lub przekroczenie wartości zadanej temperatury w komorze")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeIndex);
    TForm_Prog_Warunki& w = editor(c.typeIndex);
    const QStringList pages = w.pageTexts();
    ASSERT_EQ(pages.size(), 20);
    // Page captions come from cycleLabel for the same type index, so named and numbered labels are
    // both covered.
    for (int n = 1; n <= 20; ++n) EXPECT_EQ(pages[n - 1], programs::cycleLabel(c.typeIndex, n));
    if (!c.page1.isEmpty()) {
      EXPECT_EQ(pages[0], c.page1);
    }
    if (!c.page20.isEmpty()) {
      EXPECT_EQ(pages[19], c.page20);
    }
    // Each type offers 19 end conditions; entry 4 differs in wording between type 7 and types 1
    // and 4.
    ASSERT_EQ(w.conditionTexts().size(), 19);
    EXPECT_EQ(w.conditionTexts()[4], c.condition4);
    EXPECT_EQ(w.currentPage(), 0);
    table().cancel();
  }
  // Picture names are type prefix, relay number and state, 0 for off and 1 for on.
  EXPECT_EQ(editor(2).relayPictureName(3), QStringLiteral("6741_3_0"));
  table().cancel();
  EXPECT_EQ(editor(7).relayPictureName(24), QStringLiteral("900K_24_0"));
  table().cancel();
  EXPECT_EQ(editor(4).relayPictureName(1), QStringLiteral("5300_1_0"));
  EXPECT_EQ(programs::endConditionList(1)[0], QStringLiteral("[0] -osiągnięcie czasu zadanego"));
  EXPECT_EQ(programs::endConditionList(7)[18],
            QStringLiteral("[18] -dolne przekroczenie zadanej wilgotności komory i osiągnięcie zadanego czasu"));
}

TEST_F(WarunkiTest, AFreshSetShowsConditionZeroAndNoRelayOnEveryPage) {
  // An appended row not yet posted stands for a new set.
  table().append();
  table().setValue(QStringLiteral("Typ_sterownika"), kSmoking);
  TForm_Prog_Warunki& w = editor();
  for (int page = 0; page < 20; ++page) {
    w.selectPage(page);
    EXPECT_EQ(w.chosenCondition(), 0) << page;
    for (int r = 1; r <= 24; ++r) EXPECT_FALSE(w.relayOn(r)) << page << " " << r;
  }
}

TEST_F(WarunkiTest, APageStoresItsConditionAndRelaysWhenLeft) {
  // 0x000005 sets bits 0 and 2, relays 1 and 3, in cycle 2, shown on page index 1.
  const int id = storeSet(QStringLiteral("Szynka"),
                          {{QStringLiteral("Warunek_C02"), 7}, {QStringLiteral("Przekazniki_C02"), 0x000005}});
  TForm_Prog_Warunki& w = editor();
  w.selectPage(1);
  EXPECT_EQ(w.chosenCondition(), 7);
  EXPECT_TRUE(w.relayOn(1));
  EXPECT_FALSE(w.relayOn(2));
  EXPECT_TRUE(w.relayOn(3));
  EXPECT_EQ(w.relayPictureName(3), QStringLiteral("5300_3_1"));

  // Relay 1 turns off and relay 24 on; with relay 12 from its button the word becomes bits 2, 11
  // and 23: 0x4 + 0x800 + 0x800000 = 0x800804.
  w.clickRelay(1);
  w.clickRelay(24);
  EXPECT_EQ(w.relayPictureName(24), QStringLiteral("5300_24_1"));
  // The relay's button does the same as the method.
  w.findChild<QToolButton*>(QStringLiteral("Przekaznik12"))->click();
  EXPECT_TRUE(w.relayOn(12));
  w.chooseCondition(13);
  // Leaving the page stores it, so coming back shows condition 13 and the row holds the new relay
  // word.
  w.selectPage(2);
  w.selectPage(1);
  EXPECT_EQ(w.chosenCondition(), 13);
  EXPECT_EQ(table().asInt(QStringLiteral("Przekazniki_C02")), 0x800804);

  // Answering Yes posts the row, so the store then reads back cycle 2's condition and relays.
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(w.requestClose());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Czy zapisać zmiany ?")});
  const auto set = stored(id);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->endConditions[1], 13);
  EXPECT_EQ(set->relayWords[1], 0x800804);
}

TEST_F(WarunkiTest, OnlySwitchingPagesStillAsksOnClosing) {
  const int id = storeSet(QStringLiteral("Kiełbasa"), {{QStringLiteral("Warunek_C01"), 3}});
  TForm_Prog_Warunki& w = editor();
  EXPECT_FALSE(editing());
  // Switching pages alone puts the table into edit, so closing asks even with nothing changed.
  w.selectPage(5);
  EXPECT_TRUE(editing());
  dialogs_.script({Dialog::No});
  ASSERT_TRUE(w.requestClose());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Czy zapisać zmiany ?")});
  // Answering No cancels: the table leaves edit and the stored condition stays 3.
  EXPECT_FALSE(editing());
  EXPECT_EQ(stored(id)->endConditions[0], 3);

  // Untouched, it closes without a question.
  dialogs_.clear();
  TForm_Prog_Warunki& again = editor();
  // A fresh editor that was never paged or clicked closes with no question.
  EXPECT_TRUE(again.requestClose());
  EXPECT_TRUE(dialogs_.texts().isEmpty());
}

TEST_F(WarunkiTest, AConditionTheListDoesNotKnowSurvivesPageSwitching) {
  const int id = storeSet(
      QStringLiteral("Stary"),
      {{QStringLiteral("Warunek_C01"), 25}, {QStringLiteral("Warunek_C02"), -1}, {QStringLiteral("Warunek_C03"), 25}});
  TForm_Prog_Warunki& w = editor();
  // Condition 25 is not in the list, so nothing is chosen and -1 is reported.
  EXPECT_EQ(w.chosenCondition(), -1);
  w.clickRelay(2);  // stores the page: the condition stays as it was
  w.selectPage(1);
  EXPECT_EQ(w.chosenCondition(), -1);
  w.selectPage(2);
  w.chooseCondition(4);  // chosen: now it is replaced
  w.selectPage(0);
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(w.requestClose());
  const auto set = stored(id);
  // Cycle 1 keeps 25 and cycle 2 keeps its stored -1 because no condition was chosen on them; only
  // cycle 3, chosen explicitly, gets 4.
  EXPECT_EQ(set->endConditions[0], 25);
  EXPECT_EQ(set->endConditions[1], -1);
  EXPECT_EQ(set->endConditions[2], 4);
  EXPECT_EQ(set->relayWords[0], 2);
}

TEST_F(WarunkiTest, RelayBitsAboveTheTwentyFourthAreNotShownNorKept) {
  const int id =
      storeSet(QStringLiteral("Wysokie"), {{QStringLiteral("Przekazniki_C01"), static_cast<qint32>(0xFF000003)},
                                           {QStringLiteral("Przekazniki_C21"), static_cast<qint32>(0x7F000001)},
                                           {QStringLiteral("Przekazniki_C24"), 0x123456}});
  TForm_Prog_Warunki& w = editor();
  EXPECT_TRUE(w.relayOn(1));
  EXPECT_TRUE(w.relayOn(2));
  for (int r = 3; r <= 24; ++r) EXPECT_FALSE(w.relayOn(r)) << r;
  w.clickRelay(3);
  for (int page = 1; page < 20; ++page) w.selectPage(page);
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(w.requestClose());
  const auto set = stored(id);
  // Bits 0 to 2 remain after clicking relay 3: 1 + 2 + 4 = 7.
  EXPECT_EQ(set->relayWords[0], 7);
  // Only 20 pages exist, so the words of cycles 21 to 24 are kept as stored, high bits included.
  EXPECT_EQ(set->relayWords[20], static_cast<qint32>(0x7F000001)) << "cycles 21-24 are not edited";
  EXPECT_EQ(set->relayWords[23], 0x123456);
}

TEST_F(WarunkiTest, APictureIsDrawnOnlyWhenItChanges) {
  storeSet(QStringLiteral("Obrazki"), {{QStringLiteral("Przekazniki_C01"), 1}, {QStringLiteral("Przekazniki_C02"), 1}});
  TForm_Prog_Warunki& w = editor();
  // Preparing loads one picture per relay, 24 in all.
  EXPECT_EQ(w.relayLoads(), 24);
  w.selectPage(1);  // the same relays on: nothing drawn
  EXPECT_EQ(w.relayLoads(), 24);
  w.clickRelay(5);
  // Clicking relay 5 changes one picture, so exactly one more is loaded.
  EXPECT_EQ(w.relayLoads(), 25);
  EXPECT_FALSE(w.findChild<QToolButton*>(QStringLiteral("Przekaznik5"))->icon().isNull());
  EXPECT_EQ(w.findChild<QToolButton*>(QStringLiteral("Przekaznik5"))->toolTip(), QStringLiteral("Przekaźnik 5"));
  table().cancel();
}

TEST_F(WarunkiTest, SavingNeedsANameOfItsOwn) {
  storeSet(QStringLiteral("Parzenie"));
  table().append();
  table().setValue(QStringLiteral("Typ_sterownika"), kSmoking);
  TForm_Prog_Warunki& w = editor();
  auto* name = w.findChild<QLineEdit*>(QStringLiteral("DBEdit1"));
  // The name field accepts at most 30 characters.
  EXPECT_EQ(name->maxLength(), 30);
  dialogs_.script({Dialog::Yes});
  // An empty name keeps the window open in edit, so the user can fill it in.
  EXPECT_FALSE(w.requestClose());
  EXPECT_EQ(dialogs_.texts().last(),
            QStringLiteral("Nazwa warunku nie może być pusta, uzupełnij i spróbuj ponownie !"));
  EXPECT_TRUE(editing());

  name->insert(QStringLiteral("Parzenie"));
  dialogs_.script({Dialog::Yes});
  // A name already used by a set of the same type is refused and the edits stay.
  EXPECT_FALSE(w.requestClose());
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Uwaga !\r\nIstnieje już warunek o takiej nazwie. Zmień nazwę "
                                                    "warunku lub nie zapisuj wprowadzonych zmian !"));
  EXPECT_TRUE(editing()) << "the window stays with the edits";

  name->selectAll();
  name->insert(QStringLiteral("Parzenie 2"));
  dialogs_.script({Dialog::Yes});
  EXPECT_TRUE(w.requestClose());
  // The renamed set is found by name together with its type.
  EXPECT_TRUE(store::ConditionStore(dm()).findSet(QStringLiteral("Parzenie 2"), kSmoking));
}

TEST_F(WarunkiTest, ANewSetNotSavedIsGone) {
  table().append();
  table().setValue(QStringLiteral("Typ_sterownika"), kSmoking);
  TForm_Prog_Warunki& w = editor();
  w.findChild<QLineEdit*>(QStringLiteral("DBEdit1"))->insert(QStringLiteral("Próba"));
  w.clickRelay(1);
  dialogs_.script({Dialog::No});
  // Answering No on a new set cancels the insert, so no row is left in prg_war.
  EXPECT_TRUE(w.requestClose());
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM prg_war")), 0);
}
