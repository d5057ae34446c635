// The simulator's own encoding of controller states, byte by byte.
#include "sim/stateblock.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace sim;

namespace {

// Reads byte i as unsigned, so values from 0x80 up compare as 128..255 and not as negative chars;
// i must be a valid index.
int at(const QByteArray& b, int i) { return static_cast<std::uint8_t>(b.at(i)); }

// Encodes s into a fresh, empty array with the state's own clock, the layout chosen from the type
// text.
QByteArray stateBlock(const QString& type, const ControllerState& s) {
  QByteArray block;
  encodeStateBlock(profileFor(type), s, s.clock, block);
  return block;
}

}  // namespace

TEST(StateBlock, SmallFamilyFieldsLandOnTheirBytes) {
  ControllerState s;
  s.status = 2;
  s.program = 7;
  s.cycle = 3;
  s.setCycleTime = {1, 30};
  s.setChamber = 80;
  s.setCore = 72;
  s.setHumidity = 55;
  s.delta = 1.5;
  s.cycleTime = {0, 45};
  s.measuredChamber = 80.5;
  s.measuredCore = -12.3;
  s.measuredHumidity = 60;
  s.productId = QStringLiteral("20240917");
  // The type text keeps its "TYP: " prefix here, while later tests pass bare names; both give
  // pvx372's layout, with the cycle unchanged at byte 9.
  const QByteArray b = stateBlock(QStringLiteral("TYP: pvx372"), s);

  // Stops the test before at() can read past a block that came out short.
  ASSERT_GE(b.size(), kStateBlockBytes);
  // Two-byte values go low byte first: 80.5 becomes 805 tenths = 0x0325, so byte 28 holds 0x25 and
  // byte 29 holds 0x03; -12.3 becomes 123 = 0x7B with 0x80 set in the high byte for the sign. The
  // delta 1.5 is one byte of tenths (15), and the product identifier's eight digits fill bytes
  // 70..77, one digit value per byte.
  const std::map<int, int> expected{
      {0, 2},     {8, 7},     {9, 3},  // pvx372 counts cycles from 1: reported as is
      {10, 1},    {11, 30},   {12, 80}, {14, 72}, {16, 55}, {17, 15}, {26, 0}, {27, 45}, {28, 0x25},
      {29, 0x03},              // 805 tenths
      {32, 0x7B}, {33, 0x80},  // 123 tenths, sign bit
      {34, 60},   {70, 2},    {71, 0},  {72, 2},  {73, 4},  {74, 0},  {75, 9}, {76, 1},  {77, 7},
  };
  for (const auto& [byte, value] : expected) EXPECT_EQ(at(b, byte), value) << "byte " << byte;
}

// Only byte 9 is checked: types in the first list send cycle 3 as 2, and those in the second send
// it unchanged.
TEST(StateBlock, CycleIsOneLowerForTypesCountingFromZero) {
  ControllerState s;
  s.cycle = 3;
  for (const char* type : {"pvx5300", "pvx6741", "pfb862", "pvx914", "hqr5917"})
    EXPECT_EQ(at(stateBlock(QString::fromLatin1(type), s), 9), 2) << type;
  for (const char* type : {"pv900kor", "pvx093r", "pvx372", "pvx258r", "pvx084r"})
    EXPECT_EQ(at(stateBlock(QString::fromLatin1(type), s), 9), 3) << type;
}

// The wiring of every relay, written out from the controllers' wiring
// tables: relay n -> (byte, bit).
TEST(StateBlock, EachRelayLightsExactlyItsWiredBit) {
  using Map = std::vector<std::pair<int, int>>;
  // On the five wide types, relay index n goes to byte 40 + n / 8, bit n % 8, so indices 0..23
  // cover bytes 40..42; for example, index 10 lands on byte 41, bit 2.
  Map full;
  for (int byte = 40; byte <= 42; ++byte)
    for (int bit = 0; bit < 8; ++bit) full.push_back({byte, bit});
  // These shorter maps are out of order, and relays past their end light nothing; hqr5917's empty
  // map means no relay shows in bytes 40..42.
  const Map a{{40, 0}, {40, 1}, {40, 2}, {41, 0}, {40, 3}, {40, 7},
              {40, 4}, {40, 5}, {41, 1}, {40, 6}, {41, 2}, {41, 3}};
  const Map b{{40, 0}, {40, 1}, {40, 2}, {41, 3}, {40, 4}, {40, 5}, {41, 6}, {40, 7}};
  const Map c{{40, 7}, {40, 1}, {40, 2}, {40, 3}};
  const std::vector<std::pair<const char*, Map>> types{
      {"pvx5300", full}, {"pvx6741", full}, {"pv900kor", full}, {"pvx093r", full}, {"pfb862", full},
      {"pvx372", a},     {"pvx258r", a},    {"pvx914", b},      {"pvx084r", c},    {"hqr5917", {}},
  };
  for (const auto& [type, map] : types) {
    // One relay at a time on a fresh state, with all three bytes checked, so any stray bit shows
    // as a failure.
    for (int relay = 0; relay < 24; ++relay) {
      ControllerState s;
      s.relays[relay] = true;
      const QByteArray block = stateBlock(QString::fromLatin1(type), s);
      int want40 = 0, want41 = 0, want42 = 0;
      // A relay beyond the type's map expects all three bytes to stay zero.
      if (relay < static_cast<int>(map.size())) {
        const auto [byte, bit] = map[relay];
        (byte == 40 ? want40 : byte == 41 ? want41 : want42) = 1 << bit;
      }
      // Relays are printed counting from 1, as the wiring tables number them.
      EXPECT_EQ(at(block, 40), want40) << type << " relay " << relay + 1;
      EXPECT_EQ(at(block, 41), want41) << type << " relay " << relay + 1;
      EXPECT_EQ(at(block, 42), want42) << type << " relay " << relay + 1;
    }
  }
}

TEST(StateBlock, DryingVariantReportsCoreInWholeDegreesAndItsWords) {
  ControllerState s;
  // 64.6 must read 65 at byte 30, so the whole-degree value is rounded, not truncated.
  s.measuredCore = 64.6;
  // Each word goes low byte first: 0x1234 as 0x34, 0x12 at bytes 36..37, 7 at byte 38, 300 =
  // 0x012C as 0x2C, 0x01 at bytes 19..20, and 0xFFFF at bytes 21..22.
  s.extraWords = {0x1234, 7, 300, 0xFFFF};
  s.stepIndex = 4;
  const QByteArray b = stateBlock(QStringLiteral("pv900kor"), s);
  EXPECT_EQ(at(b, 30), 65);
  EXPECT_EQ(at(b, 36), 0x34);
  EXPECT_EQ(at(b, 37), 0x12);
  EXPECT_EQ(at(b, 38), 7);
  EXPECT_EQ(at(b, 18), 4);  // the step index stays in front of the third word
  EXPECT_EQ(at(b, 19), 300 & 0xFF);
  EXPECT_EQ(at(b, 20), 1);
  EXPECT_EQ(at(b, 21), 0xFF);
  EXPECT_EQ(at(b, 22), 0xFF);
  // Other types leave byte 30 alone.
  EXPECT_EQ(at(stateBlock(QStringLiteral("pvx5300"), s), 30), 0);
}

TEST(StateBlock, ProtocolOneCountersClockAndVersion) {
  ControllerState s;
  s.writePos = 0x5800;
  s.readPos = 0x3001;
  s.blockCount = 300;
  s.extraByte = 9;
  s.versionMajor = 2;
  s.versionMinor = 5;
  s.clock = SimClock{7, 3, 9, 14, 5, 59};
  const QByteArray b = stateBlock(QStringLiteral("pvx5300"), s);
  // Bytes 78..92 hold, low byte first, the write position, read position and block count as 16-bit
  // values (0x5800 as 00 58, 300 as 2C 01). Then come the extra byte, the six clock fields in
  // SimClock order, and the version major and minor.
  const std::vector<int> want{0x00, 0x58, 0x01, 0x30, 0x2C, 0x01, 9, 7, 3, 9, 14, 5, 59, 2, 5};
  for (int i = 0; i < static_cast<int>(want.size()); ++i) EXPECT_EQ(at(b, 78 + i), want[i]) << "byte " << 78 + i;
}

TEST(StateBlock, EncoderKeepsBytesItDoesNotOwn) {
  // The block is prefilled with 0x5A, and every listed index must still read 0x5A, so the encoder
  // writes only its own fields even for a default state.
  QByteArray block(kStateBlockBytes, '\x5A');
  encodeStateBlock(profileFor(QStringLiteral("pvx5300")), ControllerState{}, SimClock{}, block);
  for (int free : {1, 2, 3, 4, 5, 6, 7, 13, 15, 23, 24, 25, 30, 31, 35, 43, 69})
    EXPECT_EQ(at(block, free), 0x5A) << free;
}

TEST(StateBlock, TumblerKeepsItsOwnLayout) {
  ControllerState s;
  s.status = 2;
  s.zone = 2;
  s.program = 4;
  s.cycle = 2;
  s.setCycleTime = {1, 15};
  s.cycleTime = {0, 40};
  s.counterI = 3;
  s.counterII = 12;
  s.zones = {TumblerZone{5, 4, 80}, TumblerZone{6, -2, 85}};
  s.measuredChamber = 3.6;
  s.measuredHumidity = 91;
  s.relays[0] = s.relays[7] = true;
  s.clock = SimClock{26, 2, 28, 23, 59, 1};
  QByteArray b;
  // The tumbler layout differs from the state block: cycle 2 reads as 1 at byte 9, the set cycle
  // time {1, 15} appears as 15 then 1, relays 1 and 8 combine to 0x81 at byte 40, and the clock
  // fills bytes 85..90.
  encodeTumblerBlock(s, s.clock, b);
  const std::map<int, int> expected{
      {0, 0x42}, {8, 4},     {9, 1},   {10, 15}, {11, 1},  {12, 3},  {13, 12}, {14, 80},
      {15, 85},  {16, 14},   {17, 8},  {18, 5},  {19, 6},  {26, 0},  {27, 40}, {28, 91},
      {29, 72},  {40, 0x81}, {85, 26}, {86, 2},  {87, 28}, {88, 23}, {89, 59}, {90, 1},
  };
  for (const auto& [byte, value] : expected) EXPECT_EQ(at(b, byte), value) << "byte " << byte;
}

TEST(StateBlock, DigitClockIsUnitsFirstWithTheChipsUpperNibble) {
  const QByteArray d = encodeDigitClock(SimClock{7, 3, 9, 14, 5, 59});
  // Twelve bytes, seconds first, each field as units digit then tens digit, each ORed with 0xF0:
  // 59 seconds gives 9, 5 at the front and year 7 gives 7, 0 at the end.
  const std::vector<int> digits{9, 5, 5, 0, 4, 1, 9, 0, 3, 0, 7, 0};
  ASSERT_EQ(d.size(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(at(d, i), 0xF0 | digits[i]) << i;
  EXPECT_EQ(decodeDigitClock(d), (SimClock{7, 3, 9, 14, 5, 59}));
  // What the PC writes has no upper nibble; it reads the same.
  QByteArray plain = d;
  for (auto& c : plain) c = static_cast<char>(c & 0x0F);
  EXPECT_EQ(decodeDigitClock(plain), (SimClock{7, 3, 9, 14, 5, 59}));
}

TEST(StateBlock, BinaryClockHasAGapBeforeTheDay) {
  const QByteArray b = encodeBinaryClock(SimClock{26, 12, 31, 23, 58, 7});
  // Seven plain binary bytes: seconds, minutes, hours, a zero byte, then day, month and year, for
  // example 58 minutes as 0x3a.
  EXPECT_EQ(b, QByteArray::fromHex("073a17001f0c1a"));
  EXPECT_EQ(decodeBinaryClock(b), (SimClock{26, 12, 31, 23, 58, 7}));
}

TEST(StateBlock, PrefixedStateDataBytes) {
  ControllerState s;
  s.clock = SimClock{26, 1, 2, 3, 4, 5};
  s.measuredChamber = -12.5;
  s.measuredCore = 71.2;
  s.measuredHumidity = 45;
  s.writePos = 0x0102;
  s.readPos = 4095;
  s.statusBits1 = 0x04;
  s.statusBits2 = 0x81;
  s.alarm = 17;
  s.program = 3;
  s.cycle = 5;
  s.stepIndex = 9;
  s.setCycleTime = {2, 10};
  s.setChamber = 85.5;
  s.setCore = 72;
  s.setHumidity = 60;
  s.cycleTime = {1, 2};
  s.cycleSeconds = 3;
  s.smoke = 250;
  s.relays[0] = true;   // frame byte 42 bit 0
  s.relays[9] = true;   // frame byte 41 bit 1
  s.relays[23] = true;  // frame byte 40 bit 7
  // Here two-byte values run high byte first: -12.5 as -125 = 0xFF83, 71.2 as 712 = 0x02C8, 4095
  // as 0x0F 0xFF, 85.5 as 855 = 0x0357 and smoke 250 as 2500 = 0x09C4. Program 3 and cycle 5 show
  // as 2 and 4, and relays count down from byte 42, so relay 1 is byte 42 bit 0 and relay 24 is
  // byte 40 bit 7.
  const QByteArray d = encodePrefixedState(s, s.clock);
  ASSERT_EQ(d.size(), kPrefixedStateDataBytes);
  // Keys are frame byte numbers; data byte = frame byte - 5.
  const std::map<int, int> frame{
      {5, 26},    {6, 1},   {7, 2},  {8, 3},  {9, 4},     {10, 5},    {11, 0xFF}, {12, 0x83}, {13, 0x02},
      {14, 0xC8}, {15, 45}, {17, 1}, {18, 2}, {19, 0x0F}, {20, 0xFF}, {22, 4},    {23, 0x81}, {24, 17},
      {25, 2},    {26, 4},  {27, 9}, {28, 2}, {29, 10},   {30, 0x03}, {31, 0x57}, {32, 0x02}, {33, 0xD0},
      {34, 60},   {36, 1},  {37, 2}, {38, 3}, {40, 0x80}, {41, 0x02}, {42, 0x01}, {43, 0x09}, {44, 0xC4},
  };
  for (const auto& [byte, value] : frame) EXPECT_EQ(at(d, byte - 5), value) << "frame byte " << byte;
}

TEST(StateBlock, IdentificationCarriesTheTypeFieldWherePcLooks) {
  ControllerState s;
  // The type field is 13 characters at offset 60 of the 128-character text, padded with spaces; a
  // "TYP: " field comes out with the type upper-cased, and a bare name comes out as it is.
  const QString text = identificationText(defaultTypeField(QStringLiteral("TYP: pvx372")), s);
  ASSERT_EQ(text.size(), 128);
  EXPECT_EQ(text.mid(60, 13), QStringLiteral("TYP: PVX372  "));
  EXPECT_EQ(identificationText(defaultTypeField(QStringLiteral("tdz6000")), s).mid(60, 13),
            QStringLiteral("tdz6000      "));

  // The 272-byte image carries the text as Latin-1 from offset 49, and the 129-byte payload
  // carries it from offset 1.
  const QByteArray image = identificationImage(text);
  ASSERT_EQ(image.size(), 272);
  EXPECT_EQ(image.mid(49, 128), text.toLatin1());
  EXPECT_EQ(image.mid(49 + 60, 13), QByteArray("TYP: PVX372  "));
  const QByteArray payload = identificationPayload(text);
  ASSERT_EQ(payload.size(), 129);
  EXPECT_EQ(payload.mid(1 + 60, 13), QByteArray("TYP: PVX372  "));
}
