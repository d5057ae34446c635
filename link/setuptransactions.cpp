#include <algorithm>
#include <cmath>

#include "link/controllerlink.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "link/maintenance.h"
#include "link/registrationbuffer.h"
#include "link/waits.h"

namespace kwzlink {

namespace {

constexpr int kReadBytes = 128;  // protocol 0: bytes; protocol 1: registers
constexpr int kReadAttempts = 6;
constexpr int kSendAttempts = 3;
constexpr int kTakeAttempts = 6;

}  // namespace

std::optional<std::uint16_t> SetupWordOf(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // The current rounding mode is the default one (to nearest, ties to even):
  // 1234.5 goes as 1234, 1235.5 as 1236.
  const double r = std::nearbyint(value);
  if (r < -32768.0 || r > 65535.0) return std::nullopt;
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(r) & 0xFFFF);
}

int SetupValueOfWord(std::uint16_t word) { return static_cast<std::int16_t>(word); }

ResultCode ReadSetup(platform::SerialPort& port, int address, int speed, SetupTransfer& transfer) {
  ControllerLink& l = ControllerLink::instance();
  transfer.values.fill(0);
  l.clearInterruptOutsideCommand();
  if (const ResultCode r = SetLineSpeed(port, speed); r != rc::Ok) return r;
  PumpDelay(l.SettleDelay);

  auto buffer = l.sharedBuffer();
  const ResultCode result = retryExchange(kReadAttempts, [&] {
    if (l.protocol == 0) return MemoryExchange(port, address, memcmd::Read, kSetupBlockAddress, kReadBytes, {}, buffer);
    return BlockExchange(port, address, blockfn::ReadRegisters, kSetupBlockAddress, kReadBytes, buffer);
  });
  if (result != rc::Ok) return result;
  for (int i = 0; i < SetupTransfer::kTravelling; ++i) {
    const auto at = static_cast<std::size_t>(2 * i);
    const auto word = static_cast<std::uint16_t>(buffer[at] | buffer[at + 1] << 8);
    transfer.values[static_cast<std::size_t>(i)] = SetupValueOfWord(word);
  }
  return rc::Ok;
}

ResultCode SendSetup(platform::SerialPort& port, int address, int speed, const SetupTransfer& transfer) {
  ControllerLink& l = ControllerLink::instance();
  l.clearInterruptOutsideCommand();
  if (const ResultCode r = SetLineSpeed(port, speed); r != rc::Ok) return r;

  // Every word is made before anything goes out: a setup is sent whole or
  // not at all.
  std::array<std::uint8_t, BlockFrame::kBlock128> block{};
  for (int i = 0; i < SetupTransfer::kTravelling; ++i) {
    const auto word = SetupWordOf(transfer.values[static_cast<std::size_t>(i)]);
    if (!word) return rc::NothingExchanged;
    block[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(*word & 0xFF);
    block[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(*word >> 8);
  }
  // The block protocol sends 128 bytes: the eight after the setup go as
  // zeros, not as whatever an earlier answer left in the buffer.
  std::copy(block.cbegin(), block.cend(), l.SharedBuffer.begin());
  PumpDelay(l.SettleDelay);

  ResultCode result = retryExchange(kSendAttempts, [&] {
    if (l.protocol == 0)
      return MemoryExchange(port, address, memcmd::Write, kSetupBlockAddress, kSetupBlockBytes, block, {});
    // The block protocol takes the setup with A = 0 and the high byte of N 0.
    return BlockExchange(port, address, blockfn::Write128, 0, 0, l.sharedBuffer());
  });
  if (result == rc::Ok && l.protocol == 0)
    result = retryExchange(kTakeAttempts, [&] { return SendCommandTelegram(port, address, telegram::TakeSetup, 0); });
  return result;
}

}  // namespace kwzlink
