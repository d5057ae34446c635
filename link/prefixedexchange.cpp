/*
 * Sends a prefixed request with its CRC and reads back one framed answer, trying up to `attempts`
 * times. The header comes first, then the length T in header bytes 3-4 says how many more bytes to
 * wait for, and the CRC decides whether the frame holds. A bad length or CRC discards input before
 * the next attempt, and an interrupt noticed after a failed wait ends at once.
 */
#include <algorithm>

#include "link/checksums.h"
#include "link/exchanges.h"
#include "link/exchangesupport.h"
#include "link/frames.h"
#include "link/waits.h"

namespace kwzlink {

using namespace detail;
using platform::PortError;
using platform::SerialPort;

namespace {

// Waits until at least `count` bytes are in, processing posted events.
bool waitPumped(SerialPort& port, int count, int timeoutMs) {
  // The result rests on the count actually in, not on what WaitCount reports.
  WaitCount(port, count, timeoutMs, WaitPass::Pumped);
  return port.available() >= count;
}

void discardAfterFailure(SerialPort& port) {
  port.discardInput();
  PumpDelay(300);
  // The second discard runs only while output is still pending.
  if (port.outputPending() > 0) {
    port.discardInput();
    PumpDelay(300);
  }
}

}  // namespace

ResultCode PrefixedExchange(SerialPort& port, const QByteArray& request, int attempts, int timeoutMs,
                            std::span<std::uint8_t> answer) {
  ResultCode result = rc::NoAnswer;
  try {
    // The loop ends at the first attempt that yields Ok.
    for (int attempt = 0; attempt < attempts && result != rc::Ok; ++attempt) {
      if (!port.isOpen()) {
        const PortError e = port.open();
        // An open failure ends the exchange with no further attempts.
        if (e != PortError::None) return e == PortError::NoDevice ? rc::PortMissing : rc::PrefixedSendFailed;
      }
      if (port.available() > 0) {
        port.discardInput();
        PumpDelay(400);
      }
      if (port.outputPending() > 0) {
        port.discardInput();
        PumpDelay(300);
      }
      if (!port.write(withCrc(request))) return rc::PrefixedSendFailed;

      result = rc::NoAnswer;
      QByteArray header;
      // Waits first for 3 bytes, then for the full 5, each wait with the whole timeout.
      if (!waitPumped(port, 3, timeoutMs) || !waitPumped(port, PrefixedFrame::kHeader, timeoutMs) ||
          !readExact(port, PrefixedFrame::kHeader, &header)) {
        // Interrupted by the user: no further attempt.
        if (link().interrupted()) return rc::Interrupted;
        continue;
      }
      // T is big-endian: bytes 0x00 0x11 give 17.
      const int total = (static_cast<std::uint8_t>(header[3]) << 8) | static_cast<std::uint8_t>(header[4]);
      // The answer buffer must hold the whole frame, header and CRC included.
      if (total < PrefixedFrame::kOverhead || total > static_cast<int>(answer.size())) {
        // A length no frame can have, or one beyond the buffer: unreadable.
        result = rc::BadAck;
        discardAfterFailure(port);
        continue;
      }
      // A T of 17 leaves 12 bytes after the header.
      const int rest = total - PrefixedFrame::kHeader;
      if (!waitPumped(port, rest, timeoutMs)) {
        if (link().interrupted()) return rc::Interrupted;
        continue;
      }
      QByteArray tail;
      const QByteArray frame = readExact(port, rest, &tail) ? header + tail : QByteArray();
      if (frame.isEmpty() || !crcMatches(frame)) {
        result = rc::BadAck;
        discardAfterFailure(port);
        continue;
      }
      // The whole frame, header and CRC included, goes to the start of answer.
      std::copy(frame.cbegin(), frame.cend(), reinterpret_cast<char*>(answer.data()));
      result = rc::Ok;
    }
  } catch (const std::exception&) {
    // Any std::exception thrown during the attempts is reported as an interruption.
    return rc::Interrupted;
  }
  // After the last attempt this is the last failure code, NoAnswer or BadAck.
  return result;
}

}  // namespace kwzlink
