/*
 * Computes the XOR check and the CRC-16 used to frame the controllers' traffic.
 */
#include "sim/checksums.h"

namespace sim {

std::uint8_t xorCheck(QByteArrayView bytes) {
  std::uint8_t x = 0;
  for (char c : bytes) x ^= static_cast<std::uint8_t>(c);
  // For example, bytes 0x01 and 0x02 XOR to 0x03, and forcing bit 5 gives 0x23; an empty input
  // gives 0x20.
  return x | 0x20;
}

std::uint16_t crc16(QByteArrayView bytes) {
  std::uint16_t crc = 0xFFFF;
  for (char c : bytes) {
    auto b = static_cast<std::uint8_t>(c);
    for (int i = 0; i < 8; ++i) {
      const bool f = ((b ^ crc) & 1) != 0;
      b >>= 1;
      crc >>= 1;
      if (f) crc ^= 0xA001;
    }
  }
  return crc;
}

void appendCrc(QByteArray& frame) {
  const std::uint16_t crc = crc16(frame);
  frame.append(static_cast<char>(crc & 0xFF));
  frame.append(static_cast<char>(crc >> 8));
}

bool crcOk(QByteArrayView frame) {
  // A frame needs at least one byte before its two CRC bytes.
  if (frame.size() < 3) return false;
  const auto n = frame.size();
  // The CRC is read back low byte first, the order appendCrc() writes it in.
  const std::uint16_t got = static_cast<std::uint8_t>(frame[n - 2]) | (static_cast<std::uint8_t>(frame[n - 1]) << 8);
  return crc16(frame.first(n - 2)) == got;
}

}  // namespace sim
