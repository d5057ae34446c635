#include "link/checksums.h"
#include "link/exchanges.h"
#include "link/exchangesupport.h"
#include "link/frames.h"
#include "link/waits.h"

namespace kwzlink {

using namespace detail;
using platform::Parity;

ResultCode MemoryExchange(platform::SerialPort& port, int address, int command, int A, int N,
                          std::span<const std::uint8_t> data, std::span<std::uint8_t> answer) {
  ControllerLink& l = link();
  if (!port.isOpen()) return rc::PortNotOpen;
  if (N < 0 || (memcmd::isRead(command) && answer.size() < static_cast<std::size_t>(N)) ||
      (memcmd::isWrite(command) && data.size() < static_cast<std::size_t>(N)))
    return rc::NothingExchanged;

  const MemoryFrame frame{static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(command),
                          static_cast<std::uint16_t>(A), static_cast<std::uint16_t>(N)};
  const QByteArray bytes = frame.bytes();
  const auto ack = static_cast<char>(frame.checkByte());

  // What is left of an earlier answer (one cut short by "Przerwij" may
  // still be coming in: 512 bytes take longer than one settle wait) must not
  // be read as this one's. A line that never falls quiet is given up on
  // after a few waits.
  constexpr int kQuietRounds = 4;
  for (int round = 0; round < kQuietRounds && port.available() > 0; ++round) {
    port.discardInput();
    LinkSleep(l.SettleDelay);
  }

  // The ninth bit marks the address bytes: every controller on the line
  // wakes on them, the others ignore the rest.
  const int baud = port.baud();
  port.configure(baud, 1, Parity::Mark);
  bool sent = port.write(bytes.left(MemoryFrame::kAddressBytes));
  // Address bytes still on their way would leave with the data parity.
  if (sent && !port.drain()) return rc::PortIoError;
  port.configure(baud, 1, Parity::Space);
  sent = port.write(bytes.mid(MemoryFrame::kAddressBytes)) && sent;
  if (!sent) return rc::NoAnswer;

  const int unit = l.ReplyUnit;
  QByteArray got;
  WaitCount(port, 1, unit);
  if (!readExact(port, 1, &got)) return failedRead(rc::NoAnswer);
  if (got[0] != ack) return rc::BadAck;

  if (memcmd::isRead(command)) {
    WaitCount(port, N + 1, unit);
    QByteArray block;
    QByteArray check;
    if (!readExact(port, N, &block) || !readExact(port, 1, &check)) return failedRead(rc::ReadDataFailed);
    std::copy(block.cbegin(), block.cend(), reinterpret_cast<char*>(answer.data()));
    if (static_cast<std::uint8_t>(check[0]) != xorCheck(block)) return rc::BadCheck;
    return rc::Ok;
  }

  if (memcmd::isWrite(command)) {
    if (!port.drain()) return rc::PortIoError;
    LinkSleep(100);
    QByteArray payload(reinterpret_cast<const char*>(data.data()), N);
    const auto check = static_cast<char>(xorCheck(payload));
    payload.append(check);
    if (!port.write(payload)) return rc::NoConfirmation;
    WaitCount(port, 1, unit);
    if (!readExact(port, 1, &got)) return failedRead(rc::NoConfirmation);
    if (got[0] != check) return rc::BadConfirmation;
  }
  return rc::Ok;
}

}  // namespace kwzlink
