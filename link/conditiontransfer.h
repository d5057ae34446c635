#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <span>

#include "link/programtransfer.h"

// The cycle-condition set of a controller on the wire: the end condition
// and the relay word of each of its 24 cycles, read (command 3) and sent
// (command 13) through the condition part of ProgramTransferBuffer. Only
// block-protocol controllers keep a set.
namespace kwzlink {

using EndConditions = std::array<std::uint8_t, ProgramTransferBuffer::kCycles>;
using RelayWords = std::array<std::int32_t, ProgramTransferBuffer::kCycles>;

// End-condition block: byte 0 is 0, bytes 1-24 the end conditions of
// cycles 1-24 (25 bytes).
constexpr int kEndConditionBlockBytes = 1 + ProgramTransferBuffer::kCycles;
// Relay block: bytes 0-2 are 0, then three bytes per cycle, the relay
// word's lowest byte first (75 bytes). A word's fourth byte does not travel.
constexpr int kRelayBlockBytes = 3 + 3 * ProgramTransferBuffer::kCycles;

QByteArray encodeEndConditionBlock(const EndConditions& conditions);
QByteArray encodeRelayBlock(const RelayWords& words);
// `block` holds at least the block's bytes.
EndConditions decodeEndConditionBlock(std::span<const std::uint8_t> block);
RelayWords decodeRelayBlock(std::span<const std::uint8_t> block);

// Command 3: the relay words (block 0x0200) and then the end conditions
// (block 0x0600), up to 3 attempts. The buffer's set changes only when both
// came whole. A memory-protocol controller keeps no set: nothing is sent
// and the result is 201.
ResultCode ReadConditions(platform::SerialPort& port, int address, int speed, ProgramTransferBuffer& buffer);

// Command 13: the end conditions (block 0x0200) and then the relay words
// (block 0x0100), up to 3 attempts; 201 without a byte sent for a
// memory-protocol controller.
ResultCode SendConditions(platform::SerialPort& port, int address, int speed, const ProgramTransferBuffer& buffer);

}  // namespace kwzlink
