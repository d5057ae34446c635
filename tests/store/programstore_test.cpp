// The programs in the database: steps saved all or nothing, a deleted
// program taking its slots with it, received programs stored, and the slots
// prepared for a send and compared after a read.
#include "store/module/programstore.h"

#include <gtest/gtest.h>

#include "store/module/datamodule1.h"
#include "tests/store/storefixture.h"

using kwzlink::ProgramStep;
using kwzlink::ProgramTransferBuffer;
using store::ProgramSteps;
using store::ProgramStore;

namespace {

// Controller type text used for the programs and slot mappings below; a slot's mapping made under
// the same text in capitals still matches it, as the slot test shows.
const QString kType = QStringLiteral("typ: pvx5300");

// Each test gets a freshly opened module: `programs` is built from what `open()` returns while the
// fixture is constructed, so the store exists before any test body runs.
class ProgramStoreTest : public store_testing::ModuleTest {
 protected:
  // Appends a program row and returns the `Id` the dataset holds after `post()`, which is the key
  // that `saveSteps`, `assign` and `deleteProgram` take.
  int addProgram(const QString& name, const QString& type = kType) {
    auto& t = *dm().Tab_Programy;
    t.append();
    t.setValue(QStringLiteral("Nazwa_programu"), name);
    t.setValue(QStringLiteral("Typ_sterownika"), type);
    t.post();
    return t.asInt(QStringLiteral("Id"));
  }
  // Reads the first column of the statement's first row as an int; `events` and the row counts in
  // the tests rest on it.
  int count(const QString& sql, const QVariantList& binds = {}) { return dm().database().scalar(sql, binds).toInt(); }
  // Counts `ev_prog` rows with one code. Tests take a count before acting and compare against it,
  // so rows written while opening never matter.
  int events(int code) { return count(QStringLiteral("SELECT COUNT(*) FROM \"ev_prog\" WHERE \"ev\" = ?"), {code}); }
  // Makes every write of a step numbered `number` fail inside the engine.
  void refuseStep(int number) {
    // The trigger aborts any insert of that step number, so the engine's write fails midway
    // through a save. It carries a fixed name, so it is created once per test database.
    dm().database().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"prg_cykl\" WHEN NEW.\"Numer_Kroku\" "
                                        "= %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                             .arg(number));
  }

  ProgramStore programs{open()};
};

// Argument order follows the brace order of `ProgramStep`'s members; hours, minutes and the name
// are narrowed to bytes.
ProgramStep step(int hours, int minutes, int chamber, int core, int humidity, int name) {
  return {static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes), chamber, core, humidity,
          static_cast<std::uint8_t>(name)};
}

}  // namespace

// Steps are keyed by their number, so gaps survive. Saving three steps adds exactly one `ev_prog`
// row of code 1081, not one per step.
TEST_F(ProgramStoreTest, StepsKeepTheirNumbersAndGapsAndLogOnce) {
  const int id = addProgram(QStringLiteral("Szynka"));
  const int before = events(1081);
  ASSERT_TRUE(programs.saveSteps(
      id, {{1, step(0, 30, 55, 0, 40, 1)}, {2, step(1, 0, 70, 45, 30, 2)}, {5, step(2, 0, 80, 72, 95, 4)}}));
  EXPECT_EQ(events(1081), before + 1) << "one entry for the program's steps";
  ProgramSteps stored = programs.steps(id);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored.at(5), step(2, 0, 80, 72, 95, 4));

  // The map passed is the whole new set: step 2 is absent, so its row is deleted, and step 5 is
  // not moved down to fill the gap.
  ASSERT_TRUE(programs.saveSteps(id, {{1, step(0, 30, 55, 0, 40, 1)}, {5, step(2, 0, 80, 72, 95, 4)}}));
  stored = programs.steps(id);
  EXPECT_EQ(stored.size(), 2u);
  EXPECT_FALSE(stored.contains(2)) << "an emptied row deletes its step";
  EXPECT_TRUE(stored.contains(5)) << "and the steps after it keep their numbers";
}

// The trigger refuses step 4 after steps 1 and 2 of the same save would already have been written.
// Afterwards the old steps 1 and 3 are still there unchanged, so the save is undone as one unit
// and reported in a dialog.
TEST_F(ProgramStoreTest, AStepThatCannotBeWrittenLeavesAllStepsAsTheyWere) {
  const int id = addProgram(QStringLiteral("Kiełbasa"));
  ASSERT_TRUE(programs.saveSteps(id, {{1, step(1, 0, 60, 0, 0, 0)}, {3, step(0, 10, 50, 0, 0, 0)}}));
  refuseStep(4);
  EXPECT_FALSE(
      programs.saveSteps(id, {{1, step(9, 9, 99, 0, 0, 0)}, {2, step(1, 1, 1, 1, 1, 1)}, {4, step(2, 2, 2, 2, 2, 2)}}));
  // `dialogs_` records the texts the module showed; the last one must be the save error.
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wystąpił błąd przy zapisie programu !"));
  const ProgramSteps stored = programs.steps(id);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored.at(1), step(1, 0, 60, 0, 0, 0));
  EXPECT_TRUE(stored.contains(3)) << "nothing deleted either";
}

TEST_F(ProgramStoreTest, DeletingAProgramTakesItsStepsAndSlotsButNoOtherProgramsSlots) {
  const int ham = addProgram(QStringLiteral("Szynka"));
  const int bacon = addProgram(QStringLiteral("Boczek"));
  ASSERT_TRUE(programs.saveSteps(ham, {{1, step(1, 0, 60, 0, 0, 0)}}));
  // The first two arguments pick the slot, as `mapping()` takes them; the ham program gets two
  // slots and bacon one.
  programs.assign(1, 1, ham, kType);
  programs.assign(2, 7, ham, kType);
  programs.assign(1, 2, bacon, kType);
  ASSERT_TRUE(programs.deleteProgram(ham));
  EXPECT_FALSE(programs.programName(ham));
  EXPECT_TRUE(programs.steps(ham).empty());
  // Both of ham's mappings are gone, while bacon's mapping at 1/2 still names bacon.
  EXPECT_FALSE(programs.mapping(1, 1));
  EXPECT_FALSE(programs.mapping(2, 7));
  EXPECT_EQ(programs.mapping(1, 2)->program, bacon);

  // A program made afterwards never inherits the old slots.
  const int next = addProgram(QStringLiteral("Polędwica"));
  // A program added after the delete finds slot 1/1 empty, even if its `Id` were to equal the
  // deleted one.
  EXPECT_FALSE(programs.slotProgram(1, 1, kType));
  EXPECT_NE(next, 0);
}

// `mapping()` returns whatever was assigned, while `slotProgram()` gives a program only if that
// program exists and the type texts match regardless of letter case.
TEST_F(ProgramStoreTest, ASlotShowsOnlyAnExistingProgramMappedUnderItsType) {
  const int ham = addProgram(QStringLiteral("Szynka"));
  programs.assign(4, 1, ham, kType);
  programs.assign(4, 2, ham, QStringLiteral("typ: pvx6741"));
  // 999 is not the `Id` of any program in this database.
  programs.assign(4, 3, 999, kType);
  programs.assign(4, 4, ham, QStringLiteral("TYP: PVX5300"));
  EXPECT_EQ(programs.slotProgram(4, 1, kType), ham);
  EXPECT_FALSE(programs.slotProgram(4, 2, kType)) << "made under another type";
  EXPECT_FALSE(programs.slotProgram(4, 3, kType)) << "no such program";
  EXPECT_EQ(programs.slotProgram(4, 4, kType), ham) << "letter case aside";
  programs.clearSlot(4, 1);
  EXPECT_FALSE(programs.mapping(4, 1));
  // Clears slot 3 but leaves slot 4's mapping in place.
  programs.clearSlots(4, 3);
  EXPECT_FALSE(programs.mapping(4, 3));
  EXPECT_TRUE(programs.mapping(4, 4)) << "beyond the slots cleared";
}

// Buffer slots are 0-based: slot 4 is stored with `Numer_programu` 4 and named after its number
// plus one, 5. Slot 7's name is stored with its trailing space dropped. Each program gets all 20
// steps, buffer step 0 becoming step 1. Logging is one 1082 row per program and no 1081 rows.
TEST_F(ProgramStoreTest, ReceivedProgramsAreStoredWholeAndUpdatedWhenReadAgain) {
  ProgramTransferBuffer b;
  b.select(4);
  b.steps[4][0] = step(0, 45, 60, 0, 30, 2);
  b.select(7);
  b.names[7] = QStringLiteral("Szynka parzona ");
  const int logged = events(1082);
  const int stepsLogged = events(1081);
  const auto ids = programs.saveReceived(b, kType);
  ASSERT_TRUE(ids);
  ASSERT_EQ(ids->size(), 2);
  EXPECT_EQ(programs.programName(ids->at(0)), QStringLiteral("Odebrany -  5"));
  EXPECT_EQ(programs.programName(ids->at(1)), QStringLiteral("Odebrany - Szynka parzona"));
  EXPECT_EQ(count(QStringLiteral("SELECT \"Numer_programu\" FROM \"prg_main\" WHERE \"Id\" = ?"), {ids->at(0)}), 4);
  EXPECT_EQ(programs.steps(ids->at(0)).size(), 20u) << "empty steps included";
  EXPECT_EQ(programs.steps(ids->at(0)).at(1), step(0, 45, 60, 0, 30, 2));
  EXPECT_EQ(events(1082), logged + 2) << "one entry per program";
  EXPECT_EQ(events(1081), stepsLogged) << "none per step";

  // Reading the same slots again updates the programs stored the first time: same ids, new step
  // values, and still two rows in `prg_main`.
  b.steps[4][0] = step(1, 0, 61, 0, 0, 0);
  const auto again = programs.saveReceived(b, kType);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->at(0), ids->at(0)) << "the same program updated";
  EXPECT_EQ(programs.steps(ids->at(0)).at(1), step(1, 0, 61, 0, 0, 0));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"prg_main\"")), 2);
}

// Two selected slots with empty steps make two programs of 20 steps each. The trigger refuses step
// 20, the last step of the first program, yet neither its `prg_main` row nor its nineteen earlier
// steps remain.
TEST_F(ProgramStoreTest, ReceivedProgramsAreSavedAllOrNothing) {
  const int before = count(QStringLiteral("SELECT COUNT(*) FROM \"prg_main\""));
  ProgramTransferBuffer b;
  b.select(0);
  b.select(1);
  refuseStep(20);
  EXPECT_FALSE(programs.saveReceived(b, kType));
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Wystąpił błąd przy zapisie programu !"));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"prg_main\"")), before);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"prg_cykl\"")), 0);
}

// `assign(9, 1, …)` fills buffer slot 0 when `fillForSend` is given 9, because assigned slots are
// 1-based. Slot 1 is mapped under another type and slot 2 is not mapped, so both are unselected
// and `selectedCount` ends at 1.
TEST_F(ProgramStoreTest, ASendTakesTheProgramsTheSlotsShowAndUnmarksTheRest) {
  const int ham = addProgram(QStringLiteral("Szynka"));
  ASSERT_TRUE(programs.saveSteps(ham, {{1, step(0, 30, 55, 0, 40, 1)}, {3, step(2, 0, 80, 72, 95, 4)}}));
  programs.assign(9, 1, ham, kType);
  programs.assign(9, 2, ham, QStringLiteral("typ: pv900kor"));
  ProgramTransferBuffer b;
  b.steps[5][0] = step(7, 7, 7, 7, 7, 7);  // left from before
  for (int slot : {0, 1, 2}) b.select(slot);
  programs.fillForSend(b, 9, kType);
  EXPECT_EQ(b.selectedCount, 1);
  EXPECT_TRUE(b.isSelected(0));
  EXPECT_FALSE(b.isSelected(1)) << "a mapping of another type shows \"< brak >\" and is not sent";
  EXPECT_FALSE(b.isSelected(2));
  EXPECT_EQ(b.names[0], QStringLiteral("Szynka"));
  EXPECT_EQ(b.steps[0][0], step(0, 30, 55, 0, 40, 1));
  // Ham has no step 2, so buffer step index 1 is all zeros.
  EXPECT_TRUE(b.steps[0][1].isZero()) << "a missing step goes as zeros";
  EXPECT_EQ(b.steps[0][2], step(2, 0, 80, 72, 95, 4));
  // Slot 5 was never selected, yet the leftover step is zeroed, so filling also clears the slots
  // it does not send.
  EXPECT_TRUE(b.steps[5][0].isZero());
}

// PC slots 1–4 against buffer slots 0–3. Buffer slot 0 equals ham and gives no entry. The other
// three each give one difference, numbered 1-based: 2 (step name), 3 (a step ham lacks), 4 (the
// gap at step 2).
TEST_F(ProgramStoreTest, ComparisonFindsTheFirstDifferenceOfEachSlot) {
  const int ham = addProgram(QStringLiteral("Szynka"));
  ASSERT_TRUE(programs.saveSteps(
      ham, {{1, step(0, 30, 55, 0, 40, 1)}, {2, step(1, 0, 70, 45, 30, 2)}, {3, step(2, 0, 80, 72, 95, 4)}}));
  const int gap = addProgram(QStringLiteral("Z przerwą"));
  ASSERT_TRUE(programs.saveSteps(gap, {{1, step(0, 30, 55, 0, 40, 1)}, {3, step(2, 0, 80, 72, 95, 4)}}));
  for (int slot : {1, 2, 3}) programs.assign(9, slot, ham, kType);
  programs.assign(9, 4, gap, kType);

  ProgramTransferBuffer b;
  for (int slot : {0, 1, 2, 3}) b.select(slot);
  for (int slot : {0, 1, 2, 3}) {
    b.steps[static_cast<std::size_t>(slot)][0] = step(0, 30, 55, 0, 40, 1);
    b.steps[static_cast<std::size_t>(slot)][1] = step(1, 0, 70, 45, 30, 2);
    b.steps[static_cast<std::size_t>(slot)][2] = step(2, 0, 80, 72, 95, 4);
  }
  b.steps[1][2].stepName = 5;   // slot 2: another step name in step 3
  b.steps[2][19].humidity = 1;  // slot 3: something in a step the PC does not have
  const QList<ProgramStore::Difference> d = programs.compare(b, 9, kType);
  ASSERT_EQ(d.size(), 3);
  EXPECT_EQ(d[0].slotNumber, 2);
  EXPECT_EQ(d[0].text, QStringLiteral("różnice w parametrach"));
  EXPECT_EQ(d[1].slotNumber, 3);
  // Slot 4: the PC's gap at step 2 against the controller's step 2.
  EXPECT_EQ(d[2].slotNumber, 4);
  // Buffer slot 6 has no mapping at controller 9 slot 7, so the last difference reports the
  // program missing on the PC.
  b.select(6);
  const QList<ProgramStore::Difference> missing = programs.compare(b, 9, kType);
  EXPECT_EQ(missing.last().slotNumber, 7);
  EXPECT_EQ(missing.last().text, QStringLiteral("brak programu na PC"));
}
