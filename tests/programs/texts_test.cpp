// What the program windows build from a type: slot items, the editor's
// step names, the labels of cycles, and the comparison window's rows.
#include <gtest/gtest.h>

#include <QTableWidget>

#include "programs/programtypes.h"
#include "programs/tform_porownaj_programy.h"
#include "tests/link/qtprint.h"

using namespace programs;

// Checks the pure text builders of the program windows: the table of three controller types and
// their slot counts, how slot list items are formatted, which step names the editor offers per
// exact type text, how cycles are labelled by name or by number, and how the comparison window
// numbers and orders its rows and switches its caption and first header for conditions.
TEST(ProgramTexts, TheTypeListNamesThreeTypes) {
  const auto& types = programTypes();
  EXPECT_STREQ(types[0].displayName, "PVX - 5300");
  EXPECT_STREQ(types[1].typeText, "typ: pvx6741");
  EXPECT_EQ(types[2].typeIndex, 7);
  // Every listed type has 50 slots; a type text not in the list has none.
  for (const ProgramType& t : types) EXPECT_EQ(slotCount(QString::fromLatin1(t.typeText)), 50);
  EXPECT_EQ(slotCount(QStringLiteral("typ: pfb862")), 0);
}

TEST(ProgramTexts, SlotItems) {
  EXPECT_EQ(slotItemText(0, 1, QStringLiteral("Szynka")), QStringLiteral("[ 1] Szynka"));
  // The bracketed number is right-aligned to two characters, and an empty name shows as "< brak
  // >".
  EXPECT_EQ(slotItemText(9, 2, {}), QStringLiteral("[10] < brak >"));
  // A "%d" in the name is kept as literal text, not used as a format.
  EXPECT_EQ(slotItemText(0, 7, QStringLiteral("100%d")), QStringLiteral("[ 0] 100%d"));
}

TEST(ProgramTexts, StepNamesOfferedPerType) {
  const QStringList smoking = stepNameChoice(QStringLiteral("typ: pvx5300"));
  ASSERT_EQ(smoking.size(), 25);
  EXPECT_EQ(smoking[0], QStringLiteral("< brak >"));
  EXPECT_EQ(smoking[1], QStringLiteral("OSADZANIE"));
  EXPECT_EQ(smoking[11], QStringLiteral("SCHŁADZANIE "));
  const QStringList drying = stepNameChoice(QStringLiteral("typ: pv900kor"));
  // Four entries of the drying list are left out, so it offers 21 of its names.
  ASSERT_EQ(drying.size(), 21) << "the four \"...\" entries are not offered";
  EXPECT_EQ(drying[20], QStringLiteral("SEZONOWANIE 2"));
  // Lookup is by exact type text, so the upper-case spelling falls back to the placeholder alone.
  EXPECT_EQ(stepNameChoice(QStringLiteral("TYP: pvx5300")), QStringList{QStringLiteral("< brak >")})
      << "the lists are chosen by the exact type text";
}

TEST(ProgramTexts, CyclesBeyondTheNamesAreLabelledByNumber) {
  EXPECT_EQ(cycleLabel(1, 1), QStringLiteral("OSADZANIE"));
  EXPECT_EQ(cycleLabel(2, 24), QStringLiteral("MYCIE -> MYCIE"));
  EXPECT_EQ(cycleLabel(7, 20), QStringLiteral("SEZONOWANIE 2"));
  // Cycles past the type's named ones fall back to the cycle number.
  EXPECT_EQ(cycleLabel(7, 21), QStringLiteral("21")) << "a pv900kor has 24 cycles and 20 names";
  EXPECT_EQ(cycleLabel(7, 24), QStringLiteral("24"));
  EXPECT_EQ(cycleLabel(0, 3), QStringLiteral("3")) << "a type without programs";
}

TEST(ComparisonWindow, RowsAreNumberedAndListedInOrder) {
  TForm_Porownaj_programy w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Wynik porównania programów PC i sterownika"));
  EXPECT_EQ(w.headerText(0), QStringLiteral("  Program "));
  EXPECT_EQ(w.headerText(1), QStringLiteral("  Opis różnic "));
  EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("StringGrid1"))->columnWidth(1), 450);
  w.addRow(3, QStringLiteral("różnice w parametrach"));
  w.addRow(12, QStringLiteral("brak programu na PC"));
  ASSERT_EQ(w.rowCount(), 2);
  // Program numbers are right-aligned to a width of five characters.
  EXPECT_EQ(w.cellText(0, 0), QStringLiteral("    3"));
  EXPECT_EQ(w.cellText(1, 0), QStringLiteral("   12"));
  EXPECT_EQ(w.cellText(1, 1), QStringLiteral("brak programu na PC"));
  // The same window serves the conditions comparison once its caption and first header are
  // replaced.
  w.setWindowTitle(TForm_Porownaj_programy::kConditionsCaption);
  w.setFirstColumnHeader(QStringLiteral("   LP "));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Wynik porównania procesów PC i sterownika"));
  EXPECT_EQ(w.headerText(0), QStringLiteral("   LP "));
}
