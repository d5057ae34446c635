/*
 * Computes the two protocol check sums over raw bytes. The QByteArray overloads view the array as
 * unsigned bytes and forward; withCrc and crcMatches are both built on crc16.
 */
#include "link/checksums.h"

namespace kwzlink {

namespace {
const std::uint8_t* u8(const QByteArray& b) { return reinterpret_cast<const std::uint8_t*>(b.constData()); }
}  // namespace

std::uint8_t xorCheck(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < count; ++i) x ^= bytes[i];
  // With bit 5 forced on, the result is always at least 0x20: bytes 0x01 and 0x03 xor to 0x02, and
  // the function returns 0x22.
  return static_cast<std::uint8_t>(x | 0x20);
}

std::uint8_t xorCheck(const QByteArray& bytes) { return xorCheck(u8(bytes), static_cast<std::size_t>(bytes.size())); }

std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t b = bytes[i];
    for (int k = 0; k < 8; ++k) {
      // The low bit of data and register, taken before the shift, decides whether 0xA001 is folded
      // in.
      const bool f = ((b ^ crc) & 1) != 0;
      b >>= 1;
      crc >>= 1;
      if (f) crc ^= 0xA001;
    }
  }
  return crc;
}

std::uint16_t crc16(const QByteArray& bytes) { return crc16(u8(bytes), static_cast<std::size_t>(bytes.size())); }

QByteArray withCrc(QByteArray frame) {
  const std::uint16_t crc = crc16(frame);
  frame.append(static_cast<char>(crc & 0xFF));
  frame.append(static_cast<char>(crc >> 8));
  return frame;
}

bool crcMatches(const std::uint8_t* bytes, std::size_t count) {
  // At least one byte must be covered besides the two check bytes.
  if (count < 3) return false;
  const std::uint16_t sent = static_cast<std::uint16_t>(bytes[count - 2] | (bytes[count - 1] << 8));
  // The sent word is rebuilt low byte first, matching the order withCrc appends.
  return crc16(bytes, count - 2) == sent;
}

bool crcMatches(const QByteArray& frame) { return crcMatches(u8(frame), static_cast<std::size_t>(frame.size())); }

}  // namespace kwzlink
