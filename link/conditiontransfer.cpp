/*
 * Moves the 24 end conditions and relay words of a controller between wire blocks and
 * ProgramTransferBuffer. Reading fetches the relay block and decodes it out of the link's shared
 * buffer, pauses, then does the same for the end-condition block. Sending encodes both blocks up
 * front, writes the end conditions, pauses, zeroes the shared buffer, then writes the relays. Each
 * direction starts with beginTransfer and retries the whole pair.
 */
#include "link/conditiontransfer.h"

#include <algorithm>

#include "link/controllerlink.h"
#include "link/registrationbuffer.h"
#include "link/transfersteps.h"
#include "link/waits.h"

namespace kwzlink {

namespace {

// Block selectors: reading and writing use different ones for the same data.
constexpr int kReadRelaysBlock = 0x0200;
constexpr int kReadEndConditionsBlock = 0x0600;
constexpr int kWriteEndConditionsBlock = 0x0200;
constexpr int kWriteRelaysBlock = 0x0100;

constexpr int kAttempts = 3;
constexpr int kBlockPauseMs = 100;

ResultCode readOnce(platform::SerialPort& port, int address, EndConditions* conditions, RelayWords* words) {
  auto shared = ControllerLink::instance().sharedBuffer();
  ResultCode r = detail::readWholeBlock(port, address, kReadRelaysBlock, kRelayBlockBytes);
  if (r != rc::Ok) return r;
  *words = decodeRelayBlock(shared.first(kRelayBlockBytes));
  LinkSleep(kBlockPauseMs);
  r = detail::readWholeBlock(port, address, kReadEndConditionsBlock, kEndConditionBlockBytes);
  if (r != rc::Ok) return r;
  *conditions = decodeEndConditionBlock(shared.first(kEndConditionBlockBytes));
  return rc::Ok;
}

ResultCode sendOnce(platform::SerialPort& port, int address, const QByteArray& conditions, const QByteArray& relays) {
  ControllerLink& l = ControllerLink::instance();
  const ResultCode r = detail::writeWholeBlock(port, address, kWriteEndConditionsBlock, 0, conditions);
  LinkSleep(kBlockPauseMs);
  l.SharedBuffer.fill(0);
  // A failed end-condition write leaves the relays unsent; the next attempt, if any, starts again
  // with the end conditions.
  if (r != rc::Ok) return r;
  return detail::writeWholeBlock(port, address, kWriteRelaysBlock, 0, relays);
}

}  // namespace

QByteArray encodeEndConditionBlock(const EndConditions& conditions) {
  QByteArray b(1, '\0');
  for (const std::uint8_t c : conditions) b.append(static_cast<char>(c));
  return b;
}

QByteArray encodeRelayBlock(const RelayWords& words) {
  QByteArray b(3, '\0');
  for (const std::int32_t w : words)
    for (int shift : {0, 8, 16}) b.append(static_cast<char>((static_cast<std::uint32_t>(w) >> shift) & 0xFF));
  return b;
}

EndConditions decodeEndConditionBlock(std::span<const std::uint8_t> block) {
  EndConditions out{};
  // Block byte k+1 holds cycle k's condition; a short block leaves the later cycles at 0.
  for (std::size_t k = 0; k < out.size() && k + 1 < block.size(); ++k) out[k] = block[k + 1];
  return out;
}

RelayWords decodeRelayBlock(std::span<const std::uint8_t> block) {
  RelayWords out{};
  // The test 3k+5 < size ensures bytes 3k+3 to 3k+5 exist; a 75-byte block yields all 24 words,
  // the last from bytes 72–74.
  for (std::size_t k = 0; k < out.size() && 3 * k + 5 < block.size(); ++k) {
    const std::size_t at = 3 * (k + 1);
    out[k] = static_cast<std::int32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16);
  }
  return out;
}

ResultCode ReadConditions(platform::SerialPort& port, int address, int speed, ProgramTransferBuffer& buffer) {
  // Refused before beginTransfer, so no byte goes out.
  if (ControllerLink::instance().protocol == 0) return rc::Interrupted;
  ResultCode result = detail::beginTransfer(port, speed);
  // Only a port failure from beginTransfer ends the command here; any other result is replaced by
  // the retried reads.
  if (rc::isPortFailure(result)) return result;
  EndConditions conditions{};
  RelayWords words{};
  result = retryExchange(kAttempts, [&] { return readOnce(port, address, &conditions, &words); });
  if (result != rc::Ok) return result;
  buffer.endConditions = conditions;
  buffer.relayWords = words;
  return result;
}

ResultCode SendConditions(platform::SerialPort& port, int address, int speed, const ProgramTransferBuffer& buffer) {
  if (ControllerLink::instance().protocol == 0) return rc::Interrupted;
  ResultCode result = detail::beginTransfer(port, speed);
  if (rc::isPortFailure(result)) return result;
  const QByteArray conditions = encodeEndConditionBlock(buffer.endConditions);
  const QByteArray relays = encodeRelayBlock(buffer.relayWords);
  return retryExchange(kAttempts, [&] { return sendOnce(port, address, conditions, relays); });
}

}  // namespace kwzlink
