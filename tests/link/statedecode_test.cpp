// Decoding of identification texts and state blocks, on hand-made bytes.
#include "link/statedecode.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/link/qtprint.h"

using namespace kwzlink;

namespace {

// The text stays 128 characters long because replace removes exactly as many 'x' characters as the
// field inserts at position 60.
QString identificationWithField(const QString& field) {
  QString text(128, QLatin1Char('x'));
  text.replace(60, field.size(), field);
  return text;
}

// Returns a zeroed block of `size` bytes, 256 by default, with each (offset, value) pair written
// in and each value truncated to a byte.
std::vector<std::uint8_t> block(std::initializer_list<std::pair<int, int>> bytes, int size = 256) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(size), 0);
  for (auto [at, value] : bytes) b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
  return b;
}

const ControllerType* type(const char* identified) { return TypeOfTypeText(QString::fromLatin1(identified)); }

}  // namespace

// The table shows the rules: "TYP: " is kept as written, the model is lower-cased, trailing blanks
// and everything from a '.' are dropped, and an all-blank field gives an empty text.
TEST(IdentificationText, TypeFieldNormalised) {
  const struct {
    const char* field;  // 13 characters at positions 60..72
    const char* typeText;
  } cases[] = {
      {"TYP: PVX372  ", "TYP: pvx372"},
      {"TYP: PVX5300.", "TYP: pvx5300"},
      {"TYP: PV900KOR", "TYP: pv900kor"},
      {"  TYP: PVX914", "Typ: pvx914"},  // the first three characters are "  T": the rest is lower-cased
      {"tdz6000      ", "tdz6000"},
      {"TYP: pvx.1234", "TYP: pvx"},
      {"Typ: PVX372  ", "Typ: pvx372"},  // the prefix is not case-folded
      {"             ", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(typeTextOfIdentification(identificationWithField(QString::fromLatin1(c.field))),
              QString::fromLatin1(c.typeText))
        << c.field;
  // A field padded with NULs trims like one padded with blanks.
  QString padded = identificationWithField(QStringLiteral("TYP: PVX372"));
  // The 11-character field occupies 60..70, so positions 71 and 72 are the last two of the 13
  // read, and NULs there replace the 'x' filler.
  padded[71] = QChar(0);
  padded[72] = QChar(0);
  EXPECT_EQ(typeTextOfIdentification(padded), QStringLiteral("TYP: pvx372"));
}

// Byte 0 is the status, and what counts as running depends on the type: pvx5300 runs at 2 and 6,
// pv900kor at 3. Bytes 26 and 27 give hours and minutes (1, 5 → "01:05"), and a stopped controller
// shows "__:__".
TEST(StateBlock, RunningAndStatusRules) {
  const struct {
    const char* type;
    int status;
    bool running;
  } cases[] = {
      {"TYP: pvx5300", 2, true},  {"TYP: pvx5300", 3, false}, {"TYP: pvx5300", 6, true},
      {"TYP: pvx5300", 1, false}, {"TYP: pv900kor", 3, true}, {"TYP: pv900kor", 2, false},
  };
  for (const auto& c : cases) {
    CurrentStateRecord r;
    decodeStateBlock(type(c.type), QString::fromLatin1(c.type), block({{0, c.status}, {26, 1}, {27, 5}}), r);
    EXPECT_EQ(r.running, c.running) << c.type << " " << c.status;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.cycleTime, c.running ? QStringLiteral("01:05") : QStringLiteral("__:__"));
  }
}

// For pvx914, bytes 10 and 11 hold the set time and 26 and 27 the elapsed time, so the shown time
// is 90 − 45 = 45 minutes, "00:45".
TEST(StateBlock, Pvx914ShowsTheTimeLeft) {
  CurrentStateRecord r;
  // Set 1 h 30 min, 45 min gone.
  decodeStateBlock(type("TYP: pvx914"), QStringLiteral("TYP: pvx914"),
                   block({{0, 2}, {10, 1}, {11, 30}, {26, 0}, {27, 45}}), r);
  EXPECT_EQ(r.cycleTime, QStringLiteral("00:45"));
  EXPECT_EQ(r.setCycleTime, QStringLiteral("01:30"));
  // Past the set time nothing is left (never a negative time).
  decodeStateBlock(type("TYP: pvx914"), QStringLiteral("TYP: pvx914"),
                   block({{0, 2}, {10, 0}, {11, 30}, {26, 0}, {27, 45}}), r);
  // 30 − 45 would be negative and is clamped to zero.
  EXPECT_EQ(r.cycleTime, QStringLiteral("00:00"));
}

// With no known type, byte 9 (4) is shown one higher, and the step (byte 18) and relays (byte 40)
// are left at zero. A known type such as pvx372 shows byte 9 unchanged.
TEST(StateBlock, UnknownTypeGetsNoRelaysAndCycleOneHigher) {
  CurrentStateRecord r;
  decodeStateBlock(nullptr, QStringLiteral("TYP: xyz"), block({{0, 2}, {9, 4}, {18, 7}, {40, 0xFF}}), r);
  EXPECT_EQ(r.cycle, 5);
  EXPECT_EQ(r.stepIndex, 0);
  for (auto relay : r.relays) EXPECT_EQ(relay, 0);
  CurrentStateRecord counted;
  decodeStateBlock(type("TYP: pvx372"), QStringLiteral("TYP: pvx372"), block({{9, 4}}), counted);
  EXPECT_EQ(counted.cycle, 4);
}

TEST(StateBlock, TemperaturesOutOfRangeShowDashes) {
  CurrentStateRecord r;
  // Core 1000.0 (too wide), chamber -100.0 (too wide), pv900kor humidity 101.
  decodeStateBlock(type("TYP: pvx5300"), QStringLiteral("TYP: pvx5300"),
                   block({{32, 0x10}, {33, 0x27}, {28, 0xE8}, {29, 0x83}, {34, 101}}), r);
  EXPECT_EQ(r.measuredCore, kNoValue);
  EXPECT_EQ(r.measuredChamber, kNoValue);
  EXPECT_EQ(r.measuredHumidity, QStringLiteral("101"));
  // For pv900kor the core is byte 30 alone (55 → "55.0"), and humidity 101 is out of range,
  // although pvx5300 accepts it.
  decodeStateBlock(type("TYP: pv900kor"), QStringLiteral("TYP: pv900kor"), block({{30, 55}, {34, 101}}), r);
  EXPECT_EQ(r.measuredHumidity, kNoValue);
  EXPECT_EQ(r.measuredCore, QStringLiteral("55.0"));
}

TEST(ClockTexts, ValidOrPlaceholders) {
  CurrentStateRecord r;
  setClockTexts({26, 2, 28, 23, 59, 58}, r);
  EXPECT_EQ(r.date, QStringLiteral("2026-02-28"));
  EXPECT_EQ(r.time, QStringLiteral("23:59:58"));
  // An impossible date puts placeholders in both the date and the time.
  setClockTexts({26, 2, 29, 1, 2, 3}, r);  // 2026 is no leap year
  EXPECT_EQ(r.date, kUnknownDate);
  EXPECT_EQ(r.time, kUnknownTime);
  setClockTexts({26, 1, 1, 24, 0, 0}, r);
  EXPECT_EQ(r.date, QStringLiteral("\?\?-\?\?-\?\?"));
  EXPECT_EQ(r.time, QStringLiteral("**:**"));
  setClockTexts({}, r);  // a type without a clock
  EXPECT_EQ(r.date, kUnknownDate);
  // Digits keep only their low four bits.
  const auto digits = block(
      {{0, 0x38}, {1, 0x35}, {2, 7}, {3, 4}, {4, 3}, {5, 1}, {6, 9}, {7, 0}, {8, 2}, {9, 1}, {10, 6}, {11, 2}}, 16);
  // Units come before tens, in the order seconds, minutes, hours, day, month, year: (8,5) → 58,
  // (7,4) → 47, (3,1) → 13, (9,0) → 09, (2,1) → 12, (6,2) → 26.
  setClockTexts(digitClock(digits), r);
  EXPECT_EQ(r.date, QStringLiteral("2026-12-09"));
  EXPECT_EQ(r.time, QStringLiteral("13:47:58"));
}

TEST(PrefixedState, TooShortAFrameIsRefused) {
  CurrentStateRecord r;
  EXPECT_FALSE(decodePrefixedState(block({}, 20), false, r));
  // kPrefixedStateFrameMin zero bytes are enough to be accepted.
  EXPECT_TRUE(decodePrefixedState(block({}, kPrefixedStateFrameMin), false, r));
}

TEST(PrefixedState, ThawingRoomSwapsChamberAndSmokeInStepOne) {
  // Chamber is bytes 11 and 12, high byte first (100 → 10.0). Extra[0] is bytes 43 and 44 (200 →
  // 20.0), and byte 27 is the step.
  auto f = block({{11, 0x00}, {12, 0x64}, {43, 0x00}, {44, 0xC8}, {27, 1}}, 47);
  CurrentStateRecord r;
  decodePrefixedState(f, false, r);
  EXPECT_EQ(r.measuredChamber, QStringLiteral("10.0"));
  EXPECT_EQ(r.extra[0], QStringLiteral("20.0"));
  decodePrefixedState(f, true, r);
  EXPECT_EQ(r.measuredChamber, QStringLiteral("20.0"));
  EXPECT_EQ(r.extra[0], QStringLiteral("10.0"));
  // In step 2 the thawing flag no longer swaps the two values.
  f[27] = 2;
  decodePrefixedState(f, true, r);
  EXPECT_EQ(r.measuredChamber, QStringLiteral("10.0"));
}
