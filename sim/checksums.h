#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// The two checks the controllers compute on what they hear and append to
// what they send.
namespace sim {

// Exclusive-or of the bytes with bit 5 forced on (protocol 0).
std::uint8_t xorCheck(QByteArrayView bytes);
// Modbus CRC-16: initial 0xFFFF, reflected polynomial 0xA001; sent low byte first.
std::uint16_t crc16(QByteArrayView bytes);
// Appends the CRC low byte first.
void appendCrc(QByteArray& frame);
// True when the last two bytes are the CRC of the bytes before them.
bool crcOk(QByteArrayView frame);

}  // namespace sim
