#include "link/registrationbuffer.h"

#include <algorithm>
#include <array>

#include "link/controllerlink.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "link/telegramguards.h"

namespace kwzlink {

namespace {

constexpr int kPageSubCode = 1;
constexpr int kReadPositionSubCode = 2;
constexpr int kPageAttempts = 3;
constexpr int kPageTimeoutMs = 2000;
constexpr int kReadPositionAttempts = 5;
constexpr int kReadPositionTimeoutMs = 1500;
constexpr int kPageNumberInAnswer = 5;  // after the three header bytes and the length
constexpr int kPageInAnswer = 8;        // header, then the page number and count repeated

// One page request of the tdz6000 framing; the answer stays in SharedBuffer.
ResultCode pageRequest(platform::SerialPort& port, int address, int subCode, int page, int attempts, int timeoutMs) {
  ControllerLink& l = ControllerLink::instance();
  QByteArray data;
  data.append(static_cast<char>((page >> 8) & 0xFF));
  data.append(static_cast<char>(page & 0xFF));
  data.append(char{1});  // one page
  const PrefixedFrame request{static_cast<std::uint8_t>(address), blockfn::Registration,
                              static_cast<std::uint8_t>(subCode), data};
  const QByteArray head = request.bytesWithoutCrc();
  auto buffer = l.sharedBuffer();
  const ResultCode result = PrefixedExchange(port, head, attempts, timeoutMs, buffer);
  if (result != rc::Ok) return result;
  if (!std::equal(head.cbegin(), head.cbegin() + 3, reinterpret_cast<const char*>(buffer.data())))
    return rc::UnknownDevice;
  // The answer repeats the page asked for: a late answer to the request
  // before (another page) must not be stored as this one.
  if (!std::equal(data.cbegin(), data.cend(), reinterpret_cast<const char*>(buffer.data()) + kPageNumberInAnswer))
    return rc::BadAck;
  return rc::Ok;
}

}  // namespace

ResultCode WriteLockWord(platform::SerialPort& port, int address, bool locked) {
  const std::array<std::uint8_t, 2> word{static_cast<std::uint8_t>(locked ? 1 : 0), 0};
  return MemoryExchange(port, address, memcmd::Write, kLockWordAddress, static_cast<int>(word.size()), word, {});
}

ResultCode ReleaseLockWord(platform::SerialPort& port, int address, int attempts) {
  ControllerLink& l = ControllerLink::instance();
  const bool interrupted = l.InterruptRequest.exchange(false);
  const ResultCode result = retryExchange(attempts, [&] { return WriteLockWord(port, address, false); });
  if (interrupted) l.InterruptRequest = true;
  return result;
}

ResultCode SendCommandTelegram(platform::SerialPort& port, int address, int code, int argument) {
  const QByteArray t = CommandTelegram{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(argument)}.bytes();
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(t.constData()),
                                           static_cast<std::size_t>(t.size()));
  return MemoryExchange(port, address, memcmd::Write, kTelegramAddress, kTelegramLength, data, {});
}

ResultCode ReadTdzPage(platform::SerialPort& port, int address, int page, std::span<std::uint8_t, kTdzPageBytes> out) {
  const ResultCode result = pageRequest(port, address, kPageSubCode, page, kPageAttempts, kPageTimeoutMs);
  if (result != rc::Ok) return result;
  const auto& buffer = ControllerLink::instance().SharedBuffer;
  const int total = (buffer[3] << 8) | buffer[4];
  // The page and the CRC after it must both be inside the answer.
  if (total < kPageInAnswer + kTdzPageBytes + 2) return rc::BadAck;
  std::copy_n(buffer.begin() + kPageInAnswer, kTdzPageBytes, out.begin());
  return rc::Ok;
}

ResultCode SetTdzReadPosition(platform::SerialPort& port, int address, int page) {
  return pageRequest(port, address, kReadPositionSubCode, page, kReadPositionAttempts, kReadPositionTimeoutMs);
}

}  // namespace kwzlink
