// The controller type table and the texts derived from it.
#include "link/controllertypes.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/link/qtprint.h"

using namespace kwzlink;

// Each row's index is its position in the table; only rows 0, 1, 2 and 7 have 50 program slots,
// and only the last type text lacks the "typ: " start.
TEST(TypeTable, TwelveRowsInIndexOrder) {
  const auto table = ControllerTypeTable();
  ASSERT_EQ(table.size(), 12u);
  const char* display[] = {"PVX - 372", "PVX - 5300", "PVX - 6741", "P 862",     "H 5917",    "PVX - 084",
                           "PVX - 258", "PVX - 900K", "PVX - 093",  "PVN - 417", "PVX - 914", "TDZ-6000"};
  const char* text[] = {"typ: pvx372",  "typ: pvx5300",  "typ: pvx6741", "typ: pfb862", "typ: hqr5917", "typ: pvx084r",
                        "typ: pvx258r", "typ: pv900kor", "typ: pvx093r", "typ: pvn417", "typ: pvx914",  "tdz6000"};
  const int places[] = {50, 50, 50, 0, 0, 0, 0, 50, 0, 0, 0, 0};
  const int steps[] = {20, 24, 24, 20, 20, 20, 20, 20, 20, 6, 6, 20};
  for (int i = 0; i < 12; ++i) {
    const auto& row = table[static_cast<std::size_t>(i)];
    EXPECT_EQ(row.index, i);
    EXPECT_STREQ(row.displayName, display[i]);
    EXPECT_STREQ(row.typeText, text[i]);
    EXPECT_EQ(row.programSlots, places[i]) << i;
    EXPECT_EQ(row.stepNameCount, steps[i]) << i;
    // The lengths are measured in Latin-1 characters against the capacities the link declares.
    EXPECT_LE(QString::fromLatin1(row.displayName).size(), kDisplayNameCapacity);
    EXPECT_LE(QString::fromLatin1(row.typeText).size(), kTypeTextCapacity);
  }
}

// The text is lower-cased before an exact compare, so "TYP: PVX5300" finds row 1, while an extra
// or missing space, or an empty string, gives -1.
TEST(TypeTable, IndexLowerCasesButOtherwiseComparesExactly) {
  EXPECT_EQ(TypeIndex(QStringLiteral("TYP: pvx372")), 0);
  EXPECT_EQ(TypeIndex(QStringLiteral("typ: pvx372")), 0);
  EXPECT_EQ(TypeIndex(QStringLiteral("TYP: PVX5300")), 1);
  EXPECT_EQ(TypeIndex(QStringLiteral("tdz6000")), 11);
  EXPECT_EQ(TypeIndex(QStringLiteral("TYP: pvx372 ")), -1);
  EXPECT_EQ(TypeIndex(QStringLiteral("TYP:pvx372")), -1);
  EXPECT_EQ(TypeIndex(QString()), -1);
  EXPECT_EQ(TypeDisplayName(QStringLiteral("TYP: pv900kor")), QStringLiteral("PVX - 900K"));
  // A type text found in no row gives an empty display name.
  EXPECT_EQ(TypeDisplayName(QStringLiteral("TYP: nothing")), QString());
  EXPECT_EQ(TypeTextOfDisplayName(QStringLiteral("PVN - 417")), QStringLiteral("typ: pvn417"));
  // Display names are compared with case kept, so the lower-case "pvn - 417" is not found.
  EXPECT_EQ(TypeTextOfDisplayName(QStringLiteral("pvn - 417")), QString());
}

// TypeOfTypeText compares exactly and, unlike TypeIndex, does not lower-case: it refuses the
// table's own text for row 0, while row 11's identified text is its bare table text.
TEST(TypeTable, IdentifiedTypeTextsFindTheirRowExactly) {
  for (const auto& row : ControllerTypeTable()) {
    const QString identified = IdentifiedTypeText(row);
    ASSERT_EQ(TypeOfTypeText(identified), &row) << identified.toStdString();
    EXPECT_EQ(TypeIndex(identified), row.index);
  }
  EXPECT_EQ(IdentifiedTypeText(ControllerTypeTable()[11]), QStringLiteral("tdz6000"));
  EXPECT_EQ(TypeOfTypeText(QStringLiteral("typ: pvx372")), nullptr);
  EXPECT_EQ(TypeOfTypeText(QStringLiteral("TYP: tdz6000")), nullptr);
}

// Only three types have step-name lists, 25 names each with a blank at 0; the type text must match
// exactly in lower case, and anything else gives an empty list.
TEST(StepNames, ThreeListsSelectedByExactTypeText) {
  const QStringList p5300 = StepNameList(QStringLiteral("typ: pvx5300"));
  const QStringList p6741 = StepNameList(QStringLiteral("typ: pvx6741"));
  const QStringList p900 = StepNameList(QStringLiteral("typ: pv900kor"));
  ASSERT_EQ(p5300.size(), 25);
  ASSERT_EQ(p6741.size(), 25);
  ASSERT_EQ(p900.size(), 25);
  for (const auto& list : {p5300, p6741, p900}) EXPECT_EQ(list[0], QStringLiteral(" "));
  EXPECT_EQ(p5300[1], QStringLiteral("OSADZANIE"));
  EXPECT_EQ(p6741[1], QStringLiteral("NAGRZEWANIE"));
  EXPECT_EQ(p5300[4], QStringLiteral("WĘDZENIE 1"));
  EXPECT_EQ(p5300[11], QStringLiteral("SCHŁADZANIE "));
  EXPECT_EQ(p6741[11], QStringLiteral("SCHŁADZANIE "));
  EXPECT_EQ(p5300[13], QStringLiteral("MYCIE -> OSADZANIE"));
  EXPECT_EQ(p6741[13], QStringLiteral("MYCIE -> NAGRZEWANIE"));
  EXPECT_EQ(p5300[23], QStringLiteral("MYCIE -> SCHŁADZANIE "));
  EXPECT_EQ(p6741[24], QStringLiteral("MYCIE -> MYCIE"));
  EXPECT_EQ(p900[4], QStringLiteral("NAWILŻANIE 1"));
  EXPECT_EQ(p900[20], QStringLiteral("SEZONOWANIE 2"));
  EXPECT_EQ(p900[21], QStringLiteral("..."));
  // The 5300 and 6741 lists differ only in the first step and in its washing step at 13.
  for (int i = 1; i <= 24; ++i)
    if (i != 1 && i != 13) {
      EXPECT_EQ(p5300[i], p6741[i]) << i;
    }
  EXPECT_TRUE(StepNameList(QStringLiteral("TYP: pvx5300")).isEmpty());
  EXPECT_TRUE(StepNameList(QStringLiteral("typ: pvx372")).isEmpty());
}

namespace {
// Builds a 43-byte block in which only bytes 40, 41 and 42, the ones the relay maps read, are set.
std::array<std::uint8_t, 43> blockWith(int b40, int b41, int b42) {
  std::array<std::uint8_t, 43> b{};
  b[40] = static_cast<std::uint8_t>(b40);
  b[41] = static_cast<std::uint8_t>(b41);
  b[42] = static_cast<std::uint8_t>(b42);
  return b;
}
// The relay numbers (1-based) that are on.
std::vector<int> on(const std::array<std::uint8_t, kRelayCount>& relays) {
  std::vector<int> v;
  for (int i = 0; i < kRelayCount; ++i)
    if (relays[static_cast<std::size_t>(i)]) v.push_back(i + 1);
  return v;
}
}  // namespace

// Map F, for example, turns bit n of byte 40 into relay n + 1, bit n of byte 41 into relay n + 9
// and bit n of byte 42 into relay n + 17, so 0x01, 0x80 and 0x81 light relays 1, 16, 17 and 24.
TEST(RelayMaps, EachMapTakesItsOwnBits) {
  struct Case {
    RelayMapId map;
    int b40, b41, b42;
    std::vector<int> relays;
  };
  const Case cases[] = {
      {RelayMapId::F, 0x01, 0x80, 0x81, {1, 16, 17, 24}},
      {RelayMapId::A, 0x80, 0x01, 0x00, {4, 6}},  // 40.7 is relay 6, 41.0 relay 4
      {RelayMapId::A, 0x48, 0x0E, 0xFF, {5, 9, 10, 11, 12}},
      {RelayMapId::B, 0x80, 0x48, 0xFF, {4, 7, 8}},  // 41.3, 41.6, 40.7
      {RelayMapId::C, 0x81, 0xFF, 0xFF, {1}},        // 40.7 is relay 1; 40.0 is not wired
      {RelayMapId::D, 0xFF, 0xFF, 0xFF, {1, 2, 3, 4, 5, 6, 7, 8}},
      {RelayMapId::T, 0x01, 0x02, 0x80, {8, 10, 17}},  // 42 first, then 41, then 40
      {RelayMapId::None, 0xFF, 0xFF, 0xFF, {}},
  };
  for (const Case& c : cases) {
    const auto block = blockWith(c.b40, c.b41, c.b42);
    EXPECT_EQ(on(decodeRelays(c.map, block)), c.relays) << static_cast<int>(c.map) << " " << c.b40;
  }
  // A block too short for the map leaves the missing relays off.
  const std::array<std::uint8_t, 41> shortBlock{};
  EXPECT_TRUE(on(decodeRelays(RelayMapId::F, shortBlock)).empty());
}

TEST(StatusTexts, CommonVariant) {
  const QString t = QStringLiteral("TYP: pvx5300");
  // In the common variant 0 and 1 are stop and 2 and 3 are start; 0x1C is 0x18 with 0x04 added,
  // and that gives pause.
  EXPECT_EQ(StatusText(t, 0), QStringLiteral(" S T O P "));
  EXPECT_EQ(StatusText(t, 1), QStringLiteral(" S T O P "));
  EXPECT_EQ(StatusText(t, 2), QStringLiteral(" S T A R T "));
  EXPECT_EQ(StatusText(t, 3), QStringLiteral(" S T A R T "));
  EXPECT_EQ(StatusText(t, 6), QStringLiteral(" P A U Z A"));
  EXPECT_EQ(StatusText(t, 0x10), QStringLiteral(" AUTO-START"));
  EXPECT_EQ(StatusText(t, 0x18), QStringLiteral(" PRACA RĘCZNA"));  // manual wins over auto-start
  EXPECT_EQ(StatusText(t, 0x1C), QStringLiteral(" P A U Z A"));     // pause wins over both
  EXPECT_EQ(StatusText(t, 0x20), QStringLiteral(" ? "));
  // A type text of no special type falls back to the common variant.
  EXPECT_EQ(StatusText(QStringLiteral("unknown"), 2), QStringLiteral(" S T A R T "));
}

// The pv900kor and pvn417 types read the same status numbers differently, e.g. 2 is "*" for
// pv900kor and "PRACA" for pvn417.
TEST(StatusTexts, Pv900korAndPvn417) {
  const QString kor = QStringLiteral("TYP: pv900kor");
  EXPECT_EQ(StatusText(kor, 3), QStringLiteral(" S T A R T "));
  EXPECT_EQ(StatusText(kor, 9), QStringLiteral(" S T O P "));
  EXPECT_EQ(StatusText(kor, 2), QStringLiteral("*"));
  EXPECT_EQ(StatusText(kor, 1), QStringLiteral("*"));
  const QString pvn = QStringLiteral("typ: pvn417");
  EXPECT_EQ(StatusText(pvn, 0), QStringLiteral(" ? "));
  EXPECT_EQ(StatusText(pvn, 1), QStringLiteral(" S T O P "));
  EXPECT_EQ(StatusText(pvn, 3), QStringLiteral(" S T A R T "));
  EXPECT_EQ(StatusText(pvn, 2), QStringLiteral("PRACA"));
  EXPECT_EQ(StatusText(pvn, 0x06), QStringLiteral(" PODGLĄD "));
  EXPECT_EQ(StatusText(pvn, 0x0A), QStringLiteral(" PRACA RĘCZNA"));
  EXPECT_EQ(StatusText(pvn, 0x11), QStringLiteral(" AUTO-START"));
  EXPECT_EQ(StatusText(pvn, 0x3F), QStringLiteral("POPRAWIANIE PROGRAMU"));
}

// 0 gives no text and 1 to 14 come from the table, except 13; 101 to 227 give "Alarm n - 100" (227
// becomes "Alarm 127"); any other value, negatives included, is printed as is, except the lowest
// int32, which gives "-/-".
TEST(EventTexts, TableAlarmsAndTheMarker) {
  EXPECT_EQ(EventText(0), QString());
  EXPECT_EQ(EventText(1), QStringLiteral("Początek procesu"));
  EXPECT_EQ(EventText(4), QStringLiteral(" P A U Z A"));
  EXPECT_EQ(EventText(9), QStringLiteral("Zmiana parametrów zadanych - PROG-EDIT"));
  EXPECT_EQ(EventText(12), QStringLiteral("..."));
  EXPECT_EQ(EventText(13), QStringLiteral("Alarm 13"));
  EXPECT_EQ(EventText(14), QStringLiteral("Rejestracja po zakończeniu procesu"));
  EXPECT_EQ(EventText(100), QStringLiteral("Alarm 100"));
  EXPECT_EQ(EventText(101), QStringLiteral("Alarm 1"));
  EXPECT_EQ(EventText(227), QStringLiteral("Alarm 127"));
  EXPECT_EQ(EventText(228), QStringLiteral("Alarm 228"));
  EXPECT_EQ(EventText(-5), QStringLiteral("Alarm -5"));
  EXPECT_EQ(EventText(std::numeric_limits<std::int32_t>::min()), QStringLiteral("-/-"));
}

TEST(Temperatures, SignMagnitudeAndTwosComplement) {
  // The first byte is the low one and bit 7 of the second is the sign: 0xD7 is 215 tenths, 21.5,
  // and 0x0F with 0x80 is -15 tenths, -1.5.
  EXPECT_DOUBLE_EQ(SignMagnitudeTenths(0xD7, 0x00), 21.5);
  EXPECT_DOUBLE_EQ(SignMagnitudeTenths(0x0F, 0x80), -1.5);
  EXPECT_DOUBLE_EQ(SignMagnitudeTenths(0x10, 0x27), 1000.0);
  EXPECT_EQ(tenthsText(SignMagnitudeTenths(0xD7, 0x00)), QStringLiteral("21.5"));
  // Five characters fit; 1000.0 and -100.0 do not.
  EXPECT_EQ(fitTemperature(tenthsText(999.9)), QStringLiteral("999.9"));
  EXPECT_EQ(fitTemperature(tenthsText(-99.9)), QStringLiteral("-99.9"));
  EXPECT_EQ(fitTemperature(tenthsText(1000.0)), kNoValue);
  EXPECT_EQ(fitTemperature(tenthsText(-100.0)), kNoValue);
  // Here the first byte is the high one of a two's-complement value in tenths: 0xFFF1 is -15,
  // -1.5, and 0xFC18 is -1000, -100.0.
  EXPECT_EQ(TwosTenths(0x00, 0xD7), QStringLiteral("21.5"));
  EXPECT_EQ(TwosTenths(0xFF, 0xF1), QStringLiteral("-1.5"));
  EXPECT_EQ(TwosTenths(0xFC, 0x18), QStringLiteral("-100.0"));  // -1000
  EXPECT_EQ(TwosTenths(0xFC, 0x17), kNoValue);                  // -1001
  // 0x8000 is -32768 tenths, far wider than five characters, so it gives kNoValue.
  EXPECT_EQ(TwosTenths(0x80, 0x00), kNoValue);
  EXPECT_EQ(TwosTenths(0x00, 0x00), QStringLiteral("0.0"));
}
