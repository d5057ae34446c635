#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// The two check sums of the controller protocols.
namespace kwzlink {

// Memory protocol: exclusive-or of the covered bytes with bit 5 forced on,
// so a check byte can never be mistaken for an empty range (0x20).
std::uint8_t xorCheck(const std::uint8_t* bytes, std::size_t count);
std::uint8_t xorCheck(const QByteArray& bytes);

// Block and length-prefixed protocols: the Modbus CRC-16 (0xFFFF, reflected
// 0xA001, no final xor); on the wire low byte first.
std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count);
std::uint16_t crc16(const QByteArray& bytes);

// Appends the CRC of `frame`, low byte first.
QByteArray withCrc(QByteArray frame);
// The CRC over everything before the last two bytes against those two read
// as a little-endian word; false for anything shorter than three bytes.
bool crcMatches(const std::uint8_t* bytes, std::size_t count);
bool crcMatches(const QByteArray& frame);

}  // namespace kwzlink
