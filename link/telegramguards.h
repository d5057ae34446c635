#pragma once

#include <cstdint>

// The guard bytes of the five-byte command telegram (written with command 15
// to controller address 0x14EB): two before the command code and argument,
// one after. The controller firmware executes a telegram only when all three
// match, so these values are shared with every counterpart that plays a
// controller (the simulator includes this header). Plain constants, no link
// code, so including it never drags a decoder along.
namespace kwzlink {

constexpr std::uint8_t kTelegramLeadGuard1 = 0xA5;
constexpr std::uint8_t kTelegramLeadGuard2 = 0x5A;
constexpr std::uint8_t kTelegramCloseGuard = 0xC3;

constexpr std::uint16_t kTelegramAddress = 0x14EB;  // 5355
constexpr int kTelegramLength = 5;

}  // namespace kwzlink
