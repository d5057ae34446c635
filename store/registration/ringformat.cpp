/*
 * Decodes the ring's words and records by bit position. bits numbers the bits from the high bit of
 * byte 0, kindOf classifies a word by the top two bits of its first byte, and the decoders read
 * fixed bit ranges of 4-byte words and 16-byte records. Dates that do not exist fall back rather
 * than fail.
 */
#include "store/registration/ringformat.h"

#include <algorithm>

namespace ring {

std::uint32_t bits(std::span<const std::uint8_t> record, int a, int b) {
  std::uint32_t v = 0;
  // Bits a to b are inclusive, high bit first: for the byte 0xA0, bits 0 to 2 give 101 = 5.
  for (int i = a; i <= b; ++i) v = (v << 1) | ((record[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1u);
  return v;
}

WordKind kindOf(std::uint8_t firstByte) {
  switch (firstByte >> 6) {
    case 0: return WordKind::Empty;
    case 1: return WordKind::Sample;
    case 2: return WordKind::Record;
    default: return WordKind::Event;
  }
}

int signMagnitude(std::uint32_t raw, int width) {
  // The top bit of the width is the sign: for width 11, raw 0x405 gives -5.
  const std::uint32_t magnitude = raw & ((1u << (width - 1)) - 1);
  return (raw >> (width - 1)) & 1u ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
}

SampleWord decodeSample(std::span<const std::uint8_t, 4> w) {
  return {static_cast<int>(bits(w, 3, 9)), static_cast<int>(bits(w, 10, 20)), static_cast<int>(bits(w, 21, 31))};
}

EventWord decodeEvent(std::span<const std::uint8_t, 4> w) { return {static_cast<int>(bits(w, 3, 7)), w[3]}; }

ProcessHeader decodeHeader(std::span<const std::uint8_t, 16> r) {
  ProcessHeader h;
  h.scaled = (r[5] & 1u) != 0;
  // Big-endian sequence number from bytes 6 and 7.
  h.sequence = (r[6] << 8) | r[7];
  // Bytes 8 to 15 hold one digit each; a value above 9 reads as '0'.
  for (int i = 8; i < 16; ++i) h.productId.append(QChar(u'0' + (r[static_cast<std::size_t>(i)] > 9 ? 0 : r[static_cast<std::size_t>(i)])));
  return h;
}

DateTime recordTime(int yearSince2000, int month, int day, int hour, int minute, int second) {
  const int year = 2000 + yearSince2000;
  // 2003-02-29 does not exist and is read as 2003-03-01.
  if (year == 2003 && month == 2 && day == 29) {
    month = 3;
    day = 1;
  }
  if (auto t = DateTime::fromParts(year, month, day, hour, minute, second)) return *t;
  // Any other impossible date becomes 2000-01-01 00:00.
  return *DateTime::fromParts(2000, 1, 1);
}

CycleRecord decodeCycle(std::span<const std::uint8_t, 16> r, const QString& typeText) {
  static const QStringList oneBased = {QStringLiteral("TYP: pvx372"), QStringLiteral("TYP: pvx084r"),
                                       QStringLiteral("TYP: pvx258r"), QStringLiteral("TYP: pvx093r")};
  const auto n = [&](int a, int b) { return static_cast<int>(bits(r, a, b)); };
  CycleRecord c;
  c.phase = n(3, 7);
  c.elapsedMs = (n(8, 14) * 60LL + n(15, 20)) * 60'000;
  // Bits 21 to 48 are year since 2000, month, day, hour and minute; the record carries no seconds.
  c.time = recordTime(n(21, 27), n(28, 32), n(33, 37), n(38, 42), n(43, 48));
  c.program = n(49, 54);
  // The listed types already write the cycle one-based; every other type gets 1 added.
  c.cycle = n(55, 59) + (oneBased.contains(typeText) ? 0 : 1);
  c.intervalMinutes = n(74, 81);
  c.setHumidity = n(90, 96);
  c.setCore = n(97, 105);
  c.setChamber = n(106, 114);
  c.setDurationMs = (n(115, 121) * 60LL + n(122, 127)) * 60'000;
  return c;
}

bool holdsCycleRecord(std::span<const std::uint8_t, 16> r) {
  // Besides the mark in byte 0, at least one of bytes 4 to 15 must be non-zero; an all-zero body
  // is no record.
  return isCycleRecord(r[0]) && std::any_of(r.begin() + 4, r.end(), [](std::uint8_t b) { return b != 0; });
}

bool humidityForcedZero(const QString& typeText) {
  return typeText == QLatin1String("TYP: pvx084r") || typeText == QLatin1String("TYP: pvx093r");
}

}  // namespace ring
