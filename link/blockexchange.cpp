#include <algorithm>

#include "link/checksums.h"
#include "link/exchanges.h"
#include "link/exchangesupport.h"
#include "link/frames.h"
#include "link/waits.h"

namespace kwzlink {

using namespace detail;
using platform::Parity;
using platform::SerialPort;

namespace {

// The alternative driver opens its own port for the transaction's port
// number, at the transaction's speed, and turns the line round with RTS.
ResultCode prepareAlternative(SerialPort** port) {
  ControllerLink& l = link();
  SerialPort* alt = l.ports.alternative(l.portNumber);
  if (!alt) return rc::PortNotOpen;
  if (alt->baud() != l.lineSpeed && alt->isOpen()) alt->close();
  alt->configure(l.lineSpeed, 2, Parity::None);
  if (!alt->isOpen() && alt->open() != platform::PortError::None) return rc::NoAnswer;
  if (!alt->isOpen()) return rc::PortNotOpen;
  if (alt->available() > 0) {
    alt->discardInput();
    PumpDelay(l.FlushDelay);
  }
  *port = alt;
  return rc::Ok;
}

QByteArray requestFor(int address, int function, int A, int N) {
  ControllerLink& l = link();
  BlockFrame frame{static_cast<std::uint8_t>(address),
                   static_cast<std::uint8_t>(function),
                   static_cast<std::uint16_t>(A),
                   static_cast<std::uint16_t>(N),
                   {}};
  const char* shared = reinterpret_cast<const char*>(l.SharedBuffer.data());
  if (function == blockfn::WriteShort)
    frame.data = QByteArray(shared, std::clamp(N, 0, ControllerLink::kSharedBufferSize));
  if (function == blockfn::Write128) frame.data = QByteArray(shared, BlockFrame::kBlock128);
  return frame.bytes();
}

void place(std::span<std::uint8_t> answer, const QByteArray& bytes) {
  std::copy(bytes.cbegin(), bytes.cend(), reinterpret_cast<char*>(answer.data()));
}

// A good CRC only says the frame came whole, not whose it is: a controller
// answering after the link gave up on it, or another controller's late
// answer, is just as whole. An answer belongs to this request when it comes
// from the controller asked, for the function asked (or is that function's
// exception answer, the controller's refusal of this very request), and a
// registration block is the block asked for.
bool answersRequest(const QByteArray& got, int address, int function, int N, bool imageRead) {
  const auto at = [&](int i) { return static_cast<std::uint8_t>(got[i]); };
  if (got.size() < 3 || at(0) != (address & 0xFF)) return false;
  if (at(1) == ((function | 0x80) & 0xFF)) return true;
  if (at(1) != function) return false;
  if (function == blockfn::ReadRegisters) return at(2) == ((2 * N) & 0xFF);
  if (imageRead) return at(2) == ((N >> 8) & 0xFF);
  return true;
}

}  // namespace

ResultCode BlockExchange(SerialPort& primary, int address, int function, int A, int N, std::span<std::uint8_t> answer,
                         int* answerLength) {
  ControllerLink& l = link();
  if (answerLength) *answerLength = 0;
  const bool alternative = l.alternativeDriver;
  SerialPort* port = &primary;
  if (alternative) {
    if (const ResultCode r = prepareAlternative(&port); r != rc::Ok) return r;
  } else {
    if (!primary.isOpen()) return rc::PortNotOpen;
    if (primary.available() > 0) {
      primary.discardInput();
      PumpDelay(l.FlushDelay);
    }
    primary.configure(primary.baud(), 2, Parity::None);
  }

  // An answer that could not fit the caller's buffer is refused before
  // anything goes out.
  const bool imageRead = function == blockfn::Registration && ((A >> 8) & 0xFF) == 1;
  if ((function == blockfn::ReadRegisters && (N < 0 || 2 * N + 5 > static_cast<int>(answer.size()))) ||
      (imageRead && 4103 > static_cast<int>(answer.size())) || answer.size() < 5)
    return rc::NothingExchanged;

  const QByteArray request = requestFor(address, function, A, N);
  if (alternative) port->setRts(true);
  const bool sent = port->write(request);
  bool drained = true;
  if (alternative) {
    drained = port->drain();
    port->setRts(false);
  }
  if (!sent) return rc::NoAnswer;
  if (!drained) return rc::PortIoError;

  const int unit = l.ReplyUnit;
  const auto capacity = static_cast<int>(answer.size());
  QByteArray got;
  switch (function) {
    case blockfn::ReadRegisters: {
      const int length = 2 * N + 5;
      WaitCount(*port, length, 2 * unit);
      if (!readExact(*port, length, &got)) return failedRead(rc::NoAnswer);
      if (!crcMatches(got) || !answersRequest(got, address, function, N, false)) return rc::BadAck;
      place(answer, got.mid(3, 2 * N));
      return rc::Ok;
    }
    case blockfn::WriteShort:
    case blockfn::Write128: {
      WaitCount(*port, 5, 2 * unit);
      if (!readExact(*port, 5, &got)) return failedRead(rc::NoAnswer);
      if (!crcMatches(got)) return rc::BadCheck;
      if (!answersRequest(got, address, function, N, false)) return rc::BadAck;
      place(answer, got);
      return rc::Ok;
    }
    case blockfn::Registration: {
      const int length = imageRead ? 4103 : 5;
      WaitCount(*port, length, (imageRead ? 10 : 1) * unit);
      if (!readExact(*port, length, &got)) return failedRead(rc::NoAnswer);
      // Left in the buffer whatever it is, as it always was; only a whole
      // answer to this request is a success.
      place(answer, got);
      if (!crcMatches(got)) return rc::BadCheck;
      return answersRequest(got, address, function, N, imageRead) ? rc::Ok : rc::BadAck;
    }
    case blockfn::ReadBlock: {
      QByteArray header;
      WaitCount(*port, 5, unit);
      if (!readExact(*port, 5, &header)) return failedRead(rc::NoAnswer);
      const int L = (static_cast<std::uint8_t>(header[3]) << 8) | static_cast<std::uint8_t>(header[4]);
      // An answer of L = 127 carries one byte more than its length says; the
      // primary driver has always read it whole, the alternative one not.
      const int rest = (L == 127 && !alternative) ? 127 : L - 1;
      if (rest < 2 || 5 + rest > capacity) {
        // A length no answer can have (or one that would not fit the
        // buffer) is a damaged header: never read on into foreign memory.
        port->discardInput();
        return rc::BadCheck;
      }
      WaitCount(*port, rest, unit);
      QByteArray tail;
      if (!readExact(*port, rest, &tail)) return failedRead(rc::NoAnswer);
      got = header + tail;
      if (!crcMatches(got)) return rc::BadCheck;
      if (!answersRequest(got, address, function, N, false)) return rc::BadAck;
      place(answer, got.mid(5));
      if (answerLength) *answerLength = static_cast<int>(got.size()) - 5 - 2;
      return rc::Ok;
    }
    default:
      return rc::NothingExchanged;
  }
}

}  // namespace kwzlink
