// The cycle-condition sets in the database: a set into the transfer buffer,
// the comparison with what a controller gave back (only what travels), the
// bindings a deleted set leaves, and a failed delete changing nothing.
#include "store/module/conditionstore.h"

#include <gtest/gtest.h>

#include "store/module/datamodule1.h"
#include "tests/store/storefixture.h"

using kwzlink::ProgramTransferBuffer;
using store::ConditionStore;

namespace {

// The type every set made by addSet carries. addController writes "TYP: pv900kor" in other letter
// case, yet the second test expects those controllers listed for kType, so controllerItems does
// not match on exact case.
const QString kType = QStringLiteral("typ: pv900kor");

class ConditionStoreTest : public store_testing::ModuleTest {
 protected:
  // Reads the bindings straight from the logger table, so the delete tests do not depend on the
  // store's own reading of Link_War.
  int controllerBoundTo(int set) {
    return dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM logger WHERE Link_War = ?"), {set}).toInt();
  }
  // The new Id_numer is the current maximum plus one, or 1 on an empty table through COALESCE. The
  // id is then read back as the maximum, which holds only while nothing else inserts in between.
  int addController(const QString& name, int set) {
    dm().database().exec(QStringLiteral("INSERT INTO logger (Id_numer, NazwaSterow, TypSterow, Link_War) "
                                        "VALUES ((SELECT COALESCE(MAX(Id_numer), 0) + 1 FROM logger), ?, "
                                        "'TYP: pv900kor', ?)"),
                         {name, set});
    return dm().database().scalar(QStringLiteral("SELECT MAX(Id_numer) FROM logger")).toInt();
  }
  int addSet(const QString& name) {
    // Each set stores -1 as cycle 1's end condition and 18 as cycle 20's. It also stores the relay
    // word 0xFF800001 for cycle 1 and 5 for cycle 21.
    dm().database().exec(QStringLiteral("INSERT INTO prg_war (Nazwa_warunku, Typ_sterownika, Warunek_C01, "
                                        "Warunek_C20, Przekazniki_C01, Przekazniki_C21) VALUES (?, ?, -1, 18, ?, 5)"),
                         {name, kType, static_cast<qint32>(0xFF800001)});
    return dm().database().scalar(QStringLiteral("SELECT MAX(ID_Sterownika) FROM prg_war")).toInt();
  }
  ConditionStore sets{open()};
};

}  // namespace

TEST_F(ConditionStoreTest, ASetGoesIntoTheBufferAndComesBackEqual) {
  const auto set = sets.set(addSet(QStringLiteral("Buk")));
  ASSERT_TRUE(set);
  ProgramTransferBuffer b;
  // Every slot starts at 7. A slot that load left unwritten would still read 7, so the zeros
  // checked for cycles 21-24 show that load clears them.
  b.endConditions.fill(7);
  ConditionStore::load(*set, b);
  // -1 is stored as 0xFFFFFFFF in 32 bits; only the low byte 0xFF reaches the buffer.
  EXPECT_EQ(b.endConditions[0], 0xFF) << "an unknown condition travels cut to its byte";
  EXPECT_EQ(b.endConditions[19], 18);
  EXPECT_EQ(b.endConditions[20], 0) << "cycles 21-24 have no stored condition";
  // Index 20 is cycle 21, counting from zero, and is filled from Przekazniki_C21.
  EXPECT_EQ(b.relayWords[20], 5);

  // What a controller gives back: the relay words without their fourth byte.
  ProgramTransferBuffer received = b;
  // This is 0xFF800001 without its top byte. compare still reports nothing, so relay words are
  // compared on their three low bytes only.
  received.relayWords[0] = 0x800001;
  EXPECT_TRUE(ConditionStore::compare(received, *set).isEmpty());

  // There are three changes here. The first is cycle 21's relays. The second is cycle 20's end
  // condition. The third is cycle 24's end condition, which has no stored value and so is compared
  // with 0.
  received.relayWords[20] = 4;
  received.endConditions[19] = 17;
  received.endConditions[23] = 1;
  const auto differences = ConditionStore::compare(received, *set);
  // compare gives one difference per changed field, ordered by cycle and numbered from 1, so
  // buffer index 19 is reported as cycle 20.
  ASSERT_EQ(differences.size(), 3);
  EXPECT_EQ(differences[0].cycle, 20);
  EXPECT_EQ(differences[0].kind, ConditionStore::Difference::EndCondition);
  EXPECT_EQ(differences[1].cycle, 21);
  EXPECT_EQ(differences[1].kind, ConditionStore::Difference::Relays);
  EXPECT_EQ(differences[2].cycle, 24);
}

TEST_F(ConditionStoreTest, ADeletedSetTakesItsBindingsOnly) {
  const int gone = addSet(QStringLiteral("Sosna"));
  const int kept = addSet(QStringLiteral("Dąb"));
  const int a = addController(QStringLiteral("Suszarnia 1"), gone);
  addController(QStringLiteral("Suszarnia 2"), kept);
  EXPECT_EQ(sets.boundSet(a), gone);
  // A bound controller's item is its name, then "->", then its set's name.
  EXPECT_EQ(sets.controllerItems(kType),
            (QStringList{QStringLiteral("Suszarnia 1->Sosna"), QStringLiteral("Suszarnia 2->Dąb")}));
  // Only controllers pointing at the deleted set lose their Link_War. The binding of Suszarnia 2
  // to the kept set stays.
  ASSERT_TRUE(sets.deleteSet(gone));
  EXPECT_EQ(controllerBoundTo(gone), 0);
  EXPECT_EQ(controllerBoundTo(kept), 1);
  EXPECT_FALSE(sets.boundSet(a));
  EXPECT_EQ(sets.controllerItems(kType),
            (QStringList{QStringLiteral("Suszarnia 1"), QStringLiteral("Suszarnia 2->Dąb")}));
}

TEST_F(ConditionStoreTest, AFailedDeleteChangesNothing) {
  const int set = addSet(QStringLiteral("Olcha"));
  addController(QStringLiteral("Suszarnia 3"), set);
  // The trigger makes every DELETE on prg_war fail, which drives deleteSet down its failure path.
  dm().database().exec(
      QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON prg_war BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  EXPECT_FALSE(sets.deleteSet(set));
  // The failure is reported to the user as exactly one dialog text.
  EXPECT_EQ(dialogs_.texts().size(), 1);
  // The set's own delete failed, so the controller's binding was not cleared either, and the set
  // can still be read.
  EXPECT_EQ(controllerBoundTo(set), 1) << "the binding stays with the set";
  EXPECT_TRUE(sets.set(set));
}

TEST(ConditionItems, TheControllerIsTheTextBeforeTheArrow) {
  // Only "->" splits an item; the " - " inside the controller's name stays. An item without an
  // arrow is returned whole.
  EXPECT_EQ(ConditionStore::controllerOfItem(QStringLiteral("Wędzarnia 2 - boczki->Parzenie")),
            QStringLiteral("Wędzarnia 2 - boczki"));
  EXPECT_EQ(ConditionStore::controllerOfItem(QStringLiteral("Wędzarnia 2 - boczki")),
            QStringLiteral("Wędzarnia 2 - boczki"));
}
