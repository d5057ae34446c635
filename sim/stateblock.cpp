/*
 * Writes a controller's reported state into the fixed byte layouts that the simulated protocols
 * read, and turns clock values and identification text into and out of their wire forms. All
 * writes go through put, which keeps only the low eight bits and grows the buffer with zeros when
 * an offset lies past its end. Temperatures go out as tenths of a degree, either in sign-magnitude
 * form or in two's complement, and each relay is set through the bit that the type profile assigns
 * to it. The three block encoders write only their own offsets, so bytes they never touch keep
 * whatever the caller's buffer held.
 */
#include "sim/stateblock.h"

#include <cmath>

namespace sim {

namespace {

// Only the low byte of the value is stored, so 300 is written as 44 (0x12C & 0xFF).
void put(QByteArray& block, int at, int value) {
  if (block.size() <= at) block.resize(at + 1, '\0');
  block[at] = static_cast<char>(value & 0xFF);
}

void putWordLe(QByteArray& block, int at, int value) {
  put(block, at, value);
  put(block, at + 1, value >> 8);
}

void putWordBe(QByteArray& block, int at, int value) {
  put(block, at, value >> 8);
  put(block, at + 1, value);
}

int roundToInt(double v) { return static_cast<int>(std::lround(v)); }

// Temperatures of protocols 0 and 1: tenths, magnitude in 15 bits, sign in
// bit 7 of the high byte; low byte first.
void putSignMagnitude(QByteArray& block, int at, double degrees) {
  // A value is rounded to tenths before its sign is split off, so -12.3 gives 123: the low byte is
  // 0x7B and the high byte is 0x80. The sign bit is left clear when the value rounds to zero, so
  // -0.04 does not become a negative zero.
  int tenths = std::abs(roundToInt(degrees * 10));
  if (tenths > 0x7FFF) tenths = 0x7FFF;
  put(block, at, tenths);
  put(block, at + 1, ((tenths >> 8) & 0x7F) | (degrees < 0 && tenths != 0 ? 0x80 : 0));
}

// tdz6000 temperatures: 16-bit two's complement tenths, high byte first.
void putTwosTenths(QByteArray& block, int at, double degrees) {
  // Clamped to the 16-bit range before masking, so -12.3 gives -123, which is 0xFF85 on the wire
  // as 0xFF followed by 0x85.
  int tenths = roundToInt(degrees * 10);
  if (tenths > 32767) tenths = 32767;
  if (tenths < -32768) tenths = -32768;
  putWordBe(block, at, tenths & 0xFFFF);
}

void putRelays(QByteArray& block, const TypeProfile& type, const std::array<bool, 24>& relays) {
  for (int n = 0; n < 24; ++n) {
    const RelayBit& where = type.relays[n];
    // A negative byte means that the type has no wire for this relay, so the relay is skipped.
    if (where.byte < 0) continue;
    if (block.size() <= where.byte) block.resize(where.byte + 1, '\0');
    const auto mask = static_cast<char>(1 << where.bit);
    if (relays[n])
      block[where.byte] = static_cast<char>(block[where.byte] | mask);
    else
      block[where.byte] = static_cast<char>(block[where.byte] & ~mask);
  }
}

// Zeroes every byte that holds any relay, so bits of those bytes that no relay uses read 0. This
// must run before putRelays, which changes only the bits it maps.
void clearRelayBytes(QByteArray& block, const TypeProfile& type) {
  for (const RelayBit& where : type.relays)
    if (where.byte >= 0) put(block, where.byte, 0);
}

// The cycle number goes out as the operator counts it, or one lower for the
// types whose firmware counts cycles from zero.
int wireCycle(const TypeProfile& type, int cycle) { return type.cycleFromOne ? cycle : cycle - 1; }

void putProtocol1Clock(QByteArray& block, const SimClock& clock) {
  put(block, 85, clock.year);
  put(block, 86, clock.month);
  put(block, 87, clock.day);
  put(block, 88, clock.hour);
  put(block, 89, clock.minute);
  put(block, 90, clock.second);
}

}  // namespace

void encodeStateBlock(const TypeProfile& type, const ControllerState& s, const SimClock& clock, QByteArray& block) {
  if (block.size() < kStateBlockBytes) block.resize(kStateBlockBytes, '\0');
  put(block, 0, s.status);
  put(block, 8, s.program);
  // With cycleFromOne false, an operator's cycle 3 goes out as 2.
  put(block, 9, wireCycle(type, s.cycle));
  put(block, 10, s.setCycleTime.hours);
  put(block, 11, s.setCycleTime.minutes);
  put(block, 12, roundToInt(s.setChamber));
  put(block, 14, roundToInt(s.setCore));
  put(block, 16, s.setHumidity);
  // The value is kept in tenths, so a delta of 2.5 is written as 25.
  put(block, 17, roundToInt(s.delta * 10));
  put(block, 18, s.stepIndex);
  put(block, 26, s.cycleTime.hours);
  put(block, 27, s.cycleTime.minutes);
  putSignMagnitude(block, 28, s.measuredChamber);
  putSignMagnitude(block, 32, s.measuredCore);
  put(block, 34, s.measuredHumidity);
  // Byte 30 lies between the two sign-magnitude temperatures at 28..29 and 32..33, and words
  // 19..22 follow the step byte at 18. For other types these bytes are not touched.
  if (type.model == QLatin1String("pv900kor")) {
    // The drying variant reports its core probe in whole degrees and four
    // process words of its own.
    put(block, 30, roundToInt(s.measuredCore));
    putWordLe(block, 36, s.extraWords[0]);
    putWordLe(block, 38, s.extraWords[1]);
    putWordLe(block, 19, s.extraWords[2]);
    putWordLe(block, 21, s.extraWords[3]);
  }
  clearRelayBytes(block, type);
  putRelays(block, type, s.relays);
  // Each character is stored as its value minus '0'. Missing characters count as '0', so the id
  // "1234" fills bytes 70..73 with 1, 2, 3, 4 and bytes 74..77 with 0.
  for (int i = 0; i < 8; ++i) {
    const int code = i < s.productId.size() ? s.productId.at(i).unicode() : '0';
    put(block, 70 + i, code - '0');
  }
  putWordLe(block, 78, s.writePos);
  putWordLe(block, 80, s.readPos);
  putWordLe(block, 82, s.blockCount);
  put(block, 84, s.extraByte);
  putProtocol1Clock(block, clock);
  put(block, 91, s.versionMajor);
  put(block, 92, s.versionMinor);
}

void encodeTumblerBlock(const ControllerState& s, const SimClock& clock, QByteArray& block) {
  if (block.size() < kStateBlockBytes) block.resize(kStateBlockBytes, '\0');
  // Bit 6 of the status byte tells which of the two zones the panel shows.
  put(block, 0, (s.status & ~0x40) | (s.zone == 2 ? 0x40 : 0));
  put(block, 8, s.program);
  // Unlike encodeStateBlock, this ignores cycleFromOne and always sends the cycle one lower.
  put(block, 9, s.cycle - 1);
  // The tumbler keeps its set cycle time minutes first.
  put(block, 10, s.setCycleTime.minutes);
  put(block, 11, s.setCycleTime.hours);
  put(block, 12, s.counterI);
  put(block, 13, s.counterII);
  put(block, 14, s.zones[0].setHumidity);
  put(block, 15, s.zones[1].setHumidity);
  // Set chamber temperatures are kept 10 degrees up, the chamber probe 68 up,
  // so that the bytes stay positive over the tumbler's range.
  put(block, 16, s.zones[0].setChamber + 10);
  put(block, 17, s.zones[1].setChamber + 10);
  put(block, 18, s.zones[0].core);
  put(block, 19, s.zones[1].core);
  put(block, 26, s.cycleTime.hours);
  put(block, 27, s.cycleTime.minutes);
  put(block, 28, s.measuredHumidity);
  // Rounded first, then offset, so a probe reading of -20.4 becomes -20 + 68 = 48.
  put(block, 29, roundToInt(s.measuredChamber) + 68);
  // The profile is looked up once, on the first call, and reused on every later call.
  static const TypeProfile tumbler = profileFor(QStringLiteral("pvn417"));
  clearRelayBytes(block, tumbler);
  putRelays(block, tumbler, s.relays);
  putProtocol1Clock(block, clock);
}

QByteArray encodeDigitClock(const SimClock& c) {
  QByteArray out;
  // Two bytes per value, units first. Only the last two digits are kept, so a year of 2024 gives
  // units 4 and tens 2, and 45 seconds gives 0xF5, 0xF4.
  for (int v : {c.second, c.minute, c.hour, c.day, c.month, c.year}) {
    // The clock chip's registers are four bits wide; the upper half of each
    // byte reads as ones.
    out.append(static_cast<char>(0xF0 | (v % 10)));
    out.append(static_cast<char>(0xF0 | (v / 10 % 10)));
  }
  return out;
}

QByteArray encodeBinaryClock(const SimClock& c) {
  QByteArray out;
  for (int v : {c.second, c.minute, c.hour, 0, c.day, c.month, c.year}) out.append(static_cast<char>(v & 0xFF));
  return out;
}

SimClock decodeDigitClock(const QByteArray& d) {
  auto digits = [&](int at) {
    // Only the low nibble of each byte counts, which drops the ones in the upper half. Bytes past
    // the end of a short input read as 0.
    const int units = at < d.size() ? d[at] & 0x0F : 0;
    const int tens = at + 1 < d.size() ? d[at + 1] & 0x0F : 0;
    return tens * 10 + units;
  };
  SimClock c;
  c.second = digits(0);
  c.minute = digits(2);
  c.hour = digits(4);
  c.day = digits(6);
  c.month = digits(8);
  c.year = digits(10);
  return c;
}

SimClock decodeBinaryClock(const QByteArray& b) {
  // The cast to uint8_t keeps bytes above 127 from turning negative. Index 3, the zero byte of the
  // binary form, is not read.
  auto at = [&](int i) { return i < b.size() ? static_cast<std::uint8_t>(b[i]) : 0; };
  SimClock c;
  c.second = at(0);
  c.minute = at(1);
  c.hour = at(2);
  c.day = at(4);
  c.month = at(5);
  c.year = at(6);
  return c;
}

QByteArray encodePrefixedState(const ControllerState& s, const SimClock& clock) {
  // Offsets below are data bytes; the frame carries them from byte 5 on.
  QByteArray d(kPrefixedStateDataBytes, '\0');
  put(d, 0, clock.year);
  put(d, 1, clock.month);
  put(d, 2, clock.day);
  put(d, 3, clock.hour);
  put(d, 4, clock.minute);
  put(d, 5, clock.second);
  putTwosTenths(d, 6, s.measuredChamber);
  putTwosTenths(d, 8, s.measuredCore);
  put(d, 10, s.measuredHumidity);
  putWordBe(d, 12, s.writePos);
  putWordBe(d, 14, s.readPos);
  put(d, 17, s.statusBits1);
  put(d, 18, s.statusBits2);
  put(d, 19, s.alarm);
  // Program and cycle go out counted from zero.
  put(d, 20, s.program - 1);
  put(d, 21, s.cycle - 1);
  put(d, 22, s.stepIndex);
  put(d, 23, s.setCycleTime.hours);
  put(d, 24, s.setCycleTime.minutes);
  putTwosTenths(d, 25, s.setChamber);
  putTwosTenths(d, 27, s.setCore);
  put(d, 29, s.setHumidity);
  put(d, 31, s.cycleTime.hours);
  put(d, 32, s.cycleTime.minutes);
  put(d, 33, s.cycleSeconds);
  static const TypeProfile tdz = profileFor(QStringLiteral("tdz6000"));
  putRelays(d, tdz, s.relays);
  putTwosTenths(d, 38, s.smoke);
  return d;
}

QString identificationText(const QString& typeField, const ControllerState& state) {
  QString head = QStringLiteral("STEROWNIK KOMORY TERMICZNEJ  NR FABR. %1").arg(state.productId);
  QString tail =
      QStringLiteral(" WERSJA %1.%2").arg(state.versionMajor).arg(state.versionMinor, 2, 10, QLatin1Char('0'));
  // The head is cut or padded to 60 characters, the type field to 13 and the tail to 55, so the
  // text is always exactly 128 characters. The minor version is padded to two digits, so 5 appears
  // as "05".
  return head.leftJustified(60, QLatin1Char(' '), true) + typeField.leftJustified(13, QLatin1Char(' '), true) +
         tail.leftJustified(128 - 73, QLatin1Char(' '), true);
}

QByteArray identificationImage(const QString& text) {
  QByteArray image(272, '\0');
  // The text is padded or cut to 128 bytes and placed at bytes 49..176. The other 144 of the 272
  // bytes stay zero.
  const QByteArray latin = text.toLatin1().leftJustified(128, ' ', true);
  image.replace(49, 128, latin);
  return image;
}

QByteArray identificationPayload(const QString& text) {
  // A single zero byte comes before the 128 text bytes, making a payload of 129 bytes.
  QByteArray payload(1, '\0');
  payload.append(text.toLatin1().leftJustified(128, ' ', true));
  return payload;
}

}  // namespace sim
