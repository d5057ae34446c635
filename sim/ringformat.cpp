/*
 * Packs the ring's records into bytes. Each builder starts from a zeroed 16-byte record or 4-byte
 * word and writes the kind bits first, then every field, through putBits; bits that no field
 * covers stay 0. Temperatures are packed by signMagnitude into 11 bits: a sign bit above a 10-bit
 * magnitude.
 */
#include "sim/ringformat.h"

#include <algorithm>
#include <cstdlib>

namespace sim::ring {

namespace {

// 11 bits: the sign first, then the magnitude.
unsigned signMagnitude(int value) {
  // A missing reading sets all 11 bits, the sign plus the magnitude 1023.
  if (value == kMissingReading) return 0x7FF;
  unsigned magnitude = static_cast<unsigned>(std::abs(value));
  if (magnitude > 0x3FF) magnitude = 0x3FF;
  // The sign is set only for a nonzero negative value; for example, -25 becomes 0x400 | 25 =
  // 0x419.
  return (value < 0 && magnitude != 0 ? 0x400u : 0u) | magnitude;
}

}  // namespace

void putBits(QByteArray& record, int first, int last, unsigned value) {
  const int width = last - first + 1;
  for (int i = 0; i < width; ++i) {
    // The loop walks backwards from the field's last bit. For example, value 5 in bits 3..7 puts 1
    // in bits 7 and 5; bit 7 is byte 0, mask 0x01.
    const int bit = last - i;  // the value's least significant bit goes last
    const int byte = bit / 8;
    const auto mask = static_cast<char>(0x80 >> (bit % 8));
    // A field running past the end of the array grows it with zero bytes instead of writing out of
    // range.
    if (record.size() <= byte) record.resize(byte + 1, '\0');
    // Every bit is either set or cleared, so a field can be written over old content.
    if ((value >> i) & 1u)
      record[byte] = static_cast<char>(record[byte] | mask);
    else
      record[byte] = static_cast<char>(record[byte] & ~mask);
  }
}

QByteArray headerRecord(const HeaderFields& h) {
  QByteArray r(kRecordBytes, '\0');
  putBits(r, 0, 2, 0b101);
  putBits(r, 47, 47, h.scale ? 1 : 0);  // byte 5, its least significant bit
  putBits(r, 48, 63, static_cast<unsigned>(h.sequence));
  for (int i = 0; i < 8; ++i) {
    // A product id shorter than eight characters is padded with '0'. Bytes 8..15 hold digit values
    // 0..9, not characters.
    const QChar c = i < h.productId.size() ? h.productId.at(i) : QChar('0');
    const int digit = c.isDigit() ? c.digitValue() : 0;
    r[8 + i] = static_cast<char>(digit);
  }
  return r;
}

QByteArray cycleRecord(const CycleFields& c) {
  QByteArray r(kRecordBytes, '\0');
  putBits(r, 0, 2, 0b100);
  putBits(r, 3, 7, static_cast<unsigned>(c.phase));
  putBits(r, 8, 14, static_cast<unsigned>(c.elapsedHours));
  putBits(r, 15, 20, static_cast<unsigned>(c.elapsedMinutes));
  // Years 2000..2127 fit the 7 bits; putBits drops the higher bits of any other year.
  putBits(r, 21, 27, static_cast<unsigned>(c.year - 2000));
  putBits(r, 28, 32, static_cast<unsigned>(c.month));
  putBits(r, 33, 37, static_cast<unsigned>(c.day));
  putBits(r, 38, 42, static_cast<unsigned>(c.hour));
  putBits(r, 43, 48, static_cast<unsigned>(c.minute));
  putBits(r, 49, 54, static_cast<unsigned>(c.program));
  putBits(r, 55, 59, static_cast<unsigned>(c.cycleField));
  // Bits 60..73 and 82..89 are not written and stay 0.
  putBits(r, 74, 81, static_cast<unsigned>(c.interval));
  putBits(r, 90, 96, static_cast<unsigned>(c.setHumidity));
  putBits(r, 97, 105, static_cast<unsigned>(c.setCore));
  putBits(r, 106, 114, static_cast<unsigned>(c.setChamber));
  putBits(r, 115, 121, static_cast<unsigned>(c.setHours));
  putBits(r, 122, 127, static_cast<unsigned>(c.setMinutes));
  return r;
}

QByteArray sampleWord(int humidity, int core, int chamber) {
  QByteArray w(kWordBytes, '\0');
  putBits(w, 0, 1, 0b01);
  // Bit 2 stays 0, and humidity is held to 0..127.
  putBits(w, 3, 9, static_cast<unsigned>(std::clamp(humidity, 0, 127)));
  putBits(w, 10, 20, signMagnitude(core));
  putBits(w, 21, 31, signMagnitude(chamber));
  return w;
}

QByteArray eventWord(int code, int detail) {
  QByteArray w(kWordBytes, '\0');
  putBits(w, 0, 1, 0b11);
  putBits(w, 3, 7, static_cast<unsigned>(code));
  // The detail fills byte 3 whole (bits 24..31), and bits 8..23 stay 0. Bits of the code beyond
  // its 5-bit field are dropped.
  w[3] = static_cast<char>(detail & 0xFF);
  return w;
}

}  // namespace sim::ring
