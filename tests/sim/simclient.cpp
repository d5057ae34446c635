/*
 * Builds the frames of three framings: a protocol-0 frame with an XOR check byte, a protocol-1
 * frame with a CRC, and a length-prefixed frame with a CRC. They are sent with the parity and stop
 * bits each framing needs, and answers are read against Clock time, so a TestClock governs the
 * timeouts. writeMemory and readMemory run whole protocol-0 exchanges, in which the controller
 * acknowledges by echoing the request's check byte. sendTelegram is a guarded write at the
 * telegram address.
 */
#include "tests/sim/simclient.h"

#include "common/clock.h"
#include "link/checksums.h"
#include "link/telegramguards.h"

namespace simtest {

// Only the low byte of each value is kept, so ~address or a >> 8 become plain bytes.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v & 0xFF));
  return out;
}

QByteArray memoryRequest(int address, int command, int a, int n) {
  QByteArray f = bytes({address, ~address, command, 0, 0, 0, 0, a >> 8, a, 0, 0, 0, n >> 8, n});
  f.append(static_cast<char>(kwzlink::xorCheck(f)));
  return f;
}

QByteArray blockRequest(int address, int function, int a, int n) {
  QByteArray f = bytes({address, function, a >> 8, a, n >> 8, n});
  f = kwzlink::withCrc(f);
  return f;
}

QByteArray prefixedRequest(int address, int function, int subCode, const QByteArray& data) {
  // The length counts the whole frame: 5 header bytes, the data and the 2-byte CRC.
  const int total = static_cast<int>(data.size()) + 7;
  QByteArray f = bytes({address, function, subCode, total >> 8, total});
  f.append(data);
  f = kwzlink::withCrc(f);
  return f;
}

void sendMemory(sim::SimPort& port, const QByteArray& frame, int baud) {
  port.configure(baud, 1, platform::Parity::Mark);
  port.write(frame.left(2));
  // Draining first lets the two mark-parity bytes leave before the parity is switched.
  port.drain();
  port.configure(baud, 1, platform::Parity::Space);
  port.write(frame.mid(2));
}

void sendPlain(sim::SimPort& port, const QByteArray& b, int baud) {
  port.configure(baud, 2, platform::Parity::None);
  port.write(b);
}

QByteArray collect(sim::SimPort& port, int count, int maxMs) {
  Clock& clock = Clock::current();
  const std::int64_t end = clock.tickMs() + maxMs;
  QByteArray got;
  for (;;) {
    got.append(port.read(count - static_cast<int>(got.size())));
    const std::int64_t now = clock.tickMs();
    // This returns on either condition, so a timeout yields fewer than `count` bytes.
    if (got.size() >= count || now >= end) return got;
    port.waitForInput(static_cast<int>(end - now));
  }
}

QByteArray collectFor(sim::SimPort& port, int ms) { return collect(port, 1 << 20, ms); }

}  // namespace simtest

namespace simtest {

bool writeMemory(sim::SimPort& port, int address, int a, const QByteArray& data) {
  const QByteArray frame = memoryRequest(address, 15, a, static_cast<int>(data.size()));
  sendMemory(port, frame);
  if (collect(port, 1) != frame.right(1)) return false;
  QByteArray d = data;
  d.append(static_cast<char>(kwzlink::xorCheck(data)));
  port.drain();
  port.write(d);
  return collect(port, 1) == d.right(1);
}

QByteArray readMemory(sim::SimPort& port, int address, int a, int n) {
  const QByteArray frame = memoryRequest(address, 10, a, n);
  sendMemory(port, frame);
  const QByteArray answer = collect(port, n + 2);
  // The first answer byte must echo the request's check byte at index 14, and the last byte checks
  // the data.
  if (answer.size() != n + 2 || answer[0] != frame[14]) return {};
  const QByteArray data = answer.mid(1, n);
  if (static_cast<std::uint8_t>(answer.back()) != kwzlink::xorCheck(data)) return {};
  return data;
}

bool sendTelegram(sim::SimPort& port, int address, int command, int argument) {
  return writeMemory(port, address, kwzlink::kTelegramAddress,
                     bytes({kwzlink::kTelegramLeadGuard1, kwzlink::kTelegramLeadGuard2, command, argument,
                            kwzlink::kTelegramCloseGuard}));
}

}  // namespace simtest
