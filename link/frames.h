#pragma once

#include <QByteArray>
#include <cstdint>

// The request frames of the three framings and the memory protocol's
// command telegram: plain values that know their bytes on the wire.
namespace kwzlink {

// Memory protocol ("BREVALD BUS") command codes.
namespace memcmd {
constexpr int Read = 10;
constexpr int ReadAlt = 11;
constexpr int Identify = 12;
constexpr int NoData13 = 13;
constexpr int NoData14 = 14;
constexpr int Write = 15;
constexpr int WriteAlt = 16;
constexpr bool isRead(int c) { return c >= 10 && c <= 12; }
constexpr bool isWrite(int c) { return c == 15 || c == 16; }
}  // namespace memcmd

// Block protocol ("MODBUS") function codes.
namespace blockfn {
constexpr int ReadRegisters = 4;
constexpr int WriteShort = 0x41;
constexpr int Write128 = 0x43;
constexpr int Registration = 0x44;
constexpr int ReadBlock = 0x46;
}  // namespace blockfn

// 15 bytes: address, its complement, command, 0 x4, A (big-endian), 0 x3,
// N (big-endian), check byte over bytes 0..13. Bytes 0-1 go out with mark
// parity, the rest with space parity.
struct MemoryFrame {
  static constexpr int kSize = 15;
  static constexpr int kAddressBytes = 2;
  std::uint8_t address = 0;
  std::uint8_t command = 0;
  std::uint16_t memoryAddress = 0;  // A
  std::uint16_t length = 0;         // N
  QByteArray bytes() const;
  std::uint8_t checkByte() const;  // byte 14: also the expected acknowledgement
};

// Address, function, then per function: A and N (4, 0x46); N data bytes in
// place of A and N (0x41); A, the high byte of N and 128 data bytes (0x43);
// A and the high byte of N (0x44). The CRC closes every frame.
struct BlockFrame {
  static constexpr int kBlock128 = 128;
  std::uint8_t address = 0;
  std::uint8_t function = 0;
  std::uint16_t wordA = 0;
  std::uint16_t wordN = 0;
  QByteArray data;           // 0x41: the N bytes; 0x43: 128 bytes (cut or padded with 0)
  QByteArray bytes() const;  // CRC included
};

// tdz6000 framing: address, function, sub-code, total length T (big-endian,
// counting these five bytes and the CRC), data, CRC.
struct PrefixedFrame {
  static constexpr int kHeader = 5;
  static constexpr int kOverhead = 7;  // header and CRC
  std::uint8_t address = 0;
  std::uint8_t function = 0;
  std::uint8_t subCode = 0;
  QByteArray data;
  QByteArray bytesWithoutCrc() const;
  QByteArray bytes() const;
};

// Five bytes written with memory command 15 to address 0x14EB: two guard
// bytes, the command code, its argument, the closing guard byte.
struct CommandTelegram {
  std::uint8_t code = 0;
  std::uint8_t argument = 0;
  QByteArray bytes() const;
};

// Telegram command codes.
namespace telegram {
constexpr int TakeSetup = 10;
constexpr int SelectProgram = 16;
constexpr int TakeClock = 17;
constexpr int LoadProgram = 109;
constexpr int ClearBuffer = 111;
}  // namespace telegram

}  // namespace kwzlink
