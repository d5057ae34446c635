// The setup on the PC: the function descriptions of each type, the value
// texts the editor shows, and the setup table's records.
#include <gtest/gtest.h>

#include "store/setup/setupfunctions.h"
#include "store/setup/setuprecord.h"
#include "tests/store/storefixture.h"

using store::SetupFunction;
using store::SetupFunctions;
using store::SetupPage;
using store::SetupValueKind;

TEST(SetupFunctionSets, ByTypeIndex) {
  const struct {
    int type;
    SetupPage page;
    int first, count;
  } cases[] = {
      {0, SetupPage::Functions, 0, 61},   {6, SetupPage::Functions, 0, 61},   {1, SetupPage::Functions, 200, 56},
      {2, SetupPage::Functions, 200, 56}, {3, SetupPage::Functions, 200, 56}, {4, SetupPage::Functions, 400, 54},
      {5, SetupPage::Functions, 600, 60}, {7, SetupPage::Functions, 700, 55}, {8, SetupPage::Functions, -1, 0},
      {9, SetupPage::Functions, -1, 0},   {10, SetupPage::Functions, -1, 0},  {11, SetupPage::Unknown, -1, 0},
      {-1, SetupPage::Unknown, -1, 0}};
  // Each controller type maps to a page and a block of function ids. Types 0 and 6 share ids 0 to
  // 60, and types 1 to 3 share 200 to 255. Types 8 to 10 are on the functions page with no block
  // (-1, 0), and 11 and -1 are unknown.
  for (const auto& c : cases) {
    const store::SetupFunctionSet s = store::setupFunctionSet(c.type);
    EXPECT_EQ(s.page, c.page) << c.type;
    EXPECT_EQ(s.firstId, c.first) << c.type;
    EXPECT_EQ(s.count, c.count) << c.type;
  }
}

TEST(SetupFunctionCatalogue, KindsOptionsAndTexts) {
  SetupFunctions f;
  f.addName(204, QStringLiteral("Korekta"));
  // The fifth argument is the number of decimals: 204 has one, so a stored 125 reads as 12.5.
  f.addRow(204, true, -100, 100, 1, 0, {});
  f.addRow(210, true, 1, 20, 0, 0, {});
  f.addRow(211, true, -40000, 70000, 0, 0, {});
  f.addRow(205, false, 1, 5, 0, 1, QStringLiteral("jeden"));
  f.addRow(205, false, 0, 0, 0, 5, QStringLiteral("pięć"));
  f.addRow(205, false, 0, 0, 0, 3, QStringLiteral("trzy"));
  f.addRow(230, false, 0, 0, 0, -205, {});
  f.addRow(231, true, 0, 100, 7, 0, {});  // decimals beyond four are whole numbers

  const SetupFunction k = f.function(204);
  EXPECT_EQ(k.name, QStringLiteral("Korekta"));
  EXPECT_EQ(k.kind(), SetupValueKind::Decimal);
  // Values are right-aligned in eight characters: 125 with one decimal gives "    12.5", and -5
  // gives "    -0.5".
  EXPECT_EQ(f.valueText(204, 125), QStringLiteral("    12.5"));
  EXPECT_EQ(f.valueText(204, -5), QStringLiteral("    -0.5"));
  // With zero decimals, 210 is a plain range.
  EXPECT_EQ(f.function(210).kind(), SetupValueKind::Range);
  EXPECT_EQ(f.valueText(210, 7), QStringLiteral("       7"));
  EXPECT_EQ(f.function(231).precision, 0);

  // The options keep the table's order; their stored values are not their positions.
  const SetupFunction o = f.function(205);
  // The three rows of 205 that carry texts make it an option list, and only its first row carries
  // the bounds 1 to 5.
  EXPECT_EQ(o.kind(), SetupValueKind::Options);
  const QList<store::SetupOption> expected{
      {1, QStringLiteral("jeden")}, {5, QStringLiteral("pięć")}, {3, QStringLiteral("trzy")}};
  EXPECT_EQ(o.options, expected);
  // optionIndexOf maps a stored value to its position: 5 sits at position 1, and 2 is not among
  // the options.
  EXPECT_EQ(o.optionIndexOf(5), 1);
  EXPECT_EQ(o.optionIndexOf(2), -1);
  EXPECT_EQ(f.valueText(205, 3), QStringLiteral("trzy"));
  EXPECT_EQ(f.valueText(205, 2), QStringLiteral("       2")) << "no option: the number stays";
  // A negative position lends the options of another function.
  EXPECT_EQ(f.function(230).options, expected);
  EXPECT_EQ(f.valueText(230, 5), QStringLiteral("pięć"));

  // Bounds: the range, within what a word and the table carry.
  EXPECT_EQ(k.lowest(), -100);
  EXPECT_EQ(k.highest(), 100);
  // The table bounds of 211, -40000 and 70000, are clipped to the signed 16-bit range.
  EXPECT_EQ(f.function(211).lowest(), -32768);
  EXPECT_EQ(f.function(211).highest(), 32767);
  // A function the tables do not know.
  const SetupFunction none = f.function(999);
  // An undescribed function has no name, yet its value still prints as a padded number.
  EXPECT_FALSE(none.described);
  EXPECT_FALSE(f.name(999));
  EXPECT_EQ(f.valueText(999, 42), QStringLiteral("      42"));
}

class SetupStoreTest : public store_testing::ModuleTest {
 protected:
  // The constructor opens the module, so each test starts with a database that holds the delivered
  // function tables.
  SetupStoreTest() { open(); }
};

TEST_F(SetupStoreTest, TheDeliveredListReadsAsTheEditorNeedsIt) {
  // load reads the function descriptions from the module's database.
  const SetupFunctions f = SetupFunctions::load(dm().database());
  EXPECT_EQ(f.name(0), QStringLiteral("Adres sieciowy RS-485"));
  EXPECT_EQ(f.valueText(4, 125), QStringLiteral("    12.5"));
  EXPECT_EQ(f.function(4).lowest(), -100);
  // "Typ czujnika temperatury batonu" shares the options of function 7.
  EXPECT_EQ(f.function(8).options, f.function(7).options);
  EXPECT_EQ(f.valueText(8, 2), QStringLiteral("termopara J"));
  EXPECT_EQ(f.valueText(203, 1), QStringLiteral("°F"));
}

TEST_F(SetupStoreTest, ARecordIsMadeEmptyAndAReadFillsOnlyWhatTravels) {
  const int id = addController(QStringLiteral("Wędzarnia 2"), QStringLiteral("TYP: pvx372"));
  store::Dataset& t = *dm().Tab_Setup;
  // For a new controller, locateSetupRecord leaves the table on an empty record, so setupFilled is
  // false and every value equals a default SetupValues.
  store::locateSetupRecord(t, id);
  EXPECT_EQ(t.asInt(QStringLiteral("ID_STEROWNIKA")), id);
  EXPECT_FALSE(store::setupFilled(t));
  EXPECT_EQ(store::setupValues(t), store::SetupValues{});

  // The PC's own functions 60..99 first.
  for (int n = 60; n < store::kSetupFunctions; ++n) store::setSetupValue(t, n, 1000 + n);
  t.post();
  kwzlink::SetupTransfer read;
  // The read fills each transfer slot with n-3, so slot 0 holds -3 and slot 59 holds 56.
  for (int n = 0; n < kwzlink::SetupTransfer::kValues; ++n) read.values[static_cast<std::size_t>(n)] = n - 3;
  store::takeReadSetup(t, read);
  EXPECT_EQ(t.state(), store::Dataset::State::Edit) << "a read is not posted by itself";
  t.post();

  store::locateSetupRecord(t, id);
  const store::SetupValues v = store::setupValues(t);
  EXPECT_EQ(v[0], -3);
  EXPECT_EQ(v[59], 56);
  EXPECT_EQ(v[60], 1060) << "a read leaves what never travels as the PC had it";
  EXPECT_EQ(v[99], 1099);
  EXPECT_TRUE(store::setupFilled(t));
  // Nothing differs: the functions that never travel are not compared.
  EXPECT_TRUE(store::compareSetup(v, read).isEmpty());
  // Slots 7 and 60 now differ, but only 7 is reported: the read value 1 against the stored 4.
  read.values[7] = 1;
  read.values[60] = 5;
  EXPECT_EQ(store::compareSetup(v, read), (QList<store::SetupDifference>{{7, 1, 4}}));
  // The send's transfer block carries the record's values.
  const kwzlink::SetupTransfer out = store::transferOf(v);
  EXPECT_EQ(out.values[0], -3);
  EXPECT_EQ(out.values[99], 1099);
}

TEST_F(SetupStoreTest, ACancelledReadLeavesTheRecordAsItWas) {
  const int id = addController(QStringLiteral("Parzelnik"));
  store::Dataset& t = *dm().Tab_Setup;
  store::locateSetupRecord(t, id);
  store::setSetupValue(t, 3, 33);
  t.post();
  kwzlink::SetupTransfer read;
  read.values[3] = 99;
  store::takeReadSetup(t, read);
  // Cancelling drops the edit that takeReadSetup left open, so the posted 33 survives. This works
  // only because a read is never posted by itself.
  t.cancel();
  store::locateSetupRecord(t, id);
  EXPECT_EQ(store::setupValues(t)[3], 33);
}
