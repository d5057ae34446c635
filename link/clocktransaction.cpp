/*
 * Sets a controller's clock in the wire form chosen by the type found for the link's TypeText and
 * by the protocol. The forms are seven binary bytes followed by a take-clock telegram, twelve
 * decimal digits written to memory, or six bytes sent by block write through the shared buffer.
 * Family controllers are read first and refused while a process runs. ClockBlockOf turns a date
 * into the words all three forms draw on.
 */
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "link/maintenance.h"
#include "link/registrationbuffer.h"
#include "link/transactions.h"
#include "link/waits.h"

namespace kwzlink {

namespace {

constexpr int kAttempts = 3;
constexpr int kDigitClockAddress = 0xC050;
constexpr int kDigitClockBytes = 12;
constexpr int kBinaryClockAddress = 0x0030;  // where hqr5917 takes a new time from
constexpr int kBinaryClockBytes = 7;
constexpr int kBlockClockBytes = 6;

enum Field { Year, Month, Day, Hour, Minute, Second };

// Every wire form sends only a word's low byte.
std::uint8_t low(const ClockBlock& c, Field f) { return static_cast<std::uint8_t>(c.words[f] & 0xFF); }

// Seconds units first, then tens, and so on up to the year's tens.
std::array<std::uint8_t, kDigitClockBytes> digitClock(const ClockBlock& c) {
  std::array<std::uint8_t, kDigitClockBytes> out{};
  std::size_t i = 0;
  for (const Field f : {Second, Minute, Hour, Day, Month, Year}) {
    const int v = low(c, f);
    // For example, a second of 47 gives 7 then 4, and a year word of 24 ends the array with 4, 2.
    out[i++] = static_cast<std::uint8_t>(v % 10);
    out[i++] = static_cast<std::uint8_t>(v / 10 % 10);
  }
  return out;
}

ResultCode setBinaryClock(platform::SerialPort& port, int address, const ClockBlock& c) {
  // Byte 3 goes out as 0; the other six bytes are the clock fields from seconds up.
  const std::array<std::uint8_t, kBinaryClockBytes> bytes{low(c, Second), low(c, Minute), low(c, Hour), 0,
                                                          low(c, Day),    low(c, Month),  low(c, Year)};
  return retryExchange(kAttempts, [&] {
    ResultCode r = MemoryExchange(port, address, memcmd::Write, kBinaryClockAddress, kBinaryClockBytes, bytes, {});
    // The take-clock telegram follows only a successful write, and both repeat together on each
    // attempt.
    if (r == rc::Ok) r = SendCommandTelegram(port, address, telegram::TakeClock, 0);
    return r;
  });
}

ResultCode setFamilyClock(platform::SerialPort& port, int address, int speed, const ClockBlock& c) {
  ControllerLink& l = ControllerLink::instance();
  // A running process keeps its own time: its records must not jump.
  CurrentStateRecord state;
  const ResultCode read = ReadCurrentState(port, address, speed, state);
  if (read != rc::Ok) return read;
  // The state must read Ok and show no running process before any clock byte is sent.
  if (state.running) return rc::ProcessRunning;
  if (l.protocol == 0) {
    const auto digits = digitClock(c);
    return retryExchange(kAttempts, [&] {
      return MemoryExchange(port, address, memcmd::Write, kDigitClockAddress, kDigitClockBytes, digits, {});
    });
  }
  const std::array<std::uint8_t, kBlockClockBytes> bytes{low(c, Year), low(c, Month),  low(c, Day),
                                                         low(c, Hour), low(c, Minute), low(c, Second)};
  return retryExchange(kAttempts, [&] {
    // The state read used the buffer: the clock bytes go in right before each write.
    std::copy(bytes.cbegin(), bytes.cend(), l.SharedBuffer.begin());
    return BlockExchange(port, address, blockfn::WriteShort, 0, kBlockClockBytes, l.sharedBuffer());
  });
}

}  // namespace

ClockBlock ClockBlockOf(const DateTime& dt) {
  int year = dt.year();
  // For example, 1998 becomes 98 and 2024 becomes 24; any year outside 1901–2099 passes through
  // unchanged, and only its low byte reaches the wire.
  if (year >= 1901 && year <= 1999)
    year -= 1900;
  else if (year >= 2000 && year <= 2099)
    year -= 2000;
  const auto w = [](int v) { return static_cast<std::uint16_t>(v); };
  return ClockBlock{{w(year), w(dt.month()), w(dt.day()), w(dt.hour()), w(dt.minute()), w(dt.second())}};
}

ResultCode SetClock(platform::SerialPort& port, int address, int speed, const ClockBlock& clock) {
  ControllerLink& l = ControllerLink::instance();
  l.clearInterruptOutsideCommand();
  if (const ResultCode r = SetLineSpeed(port, speed); r != rc::Ok) return r;
  PumpDelay(l.SettleDelay);

  const ControllerType* type = TypeOfTypeText(l.TypeText);
  // An unknown type text ends with NoAnswer before any clock write.
  if (!type) return rc::NoAnswer;
  // A binary clock is set only over the memory protocol; on the block protocol the result is
  // NoAnswer.
  if (type->clock == ClockKind::Binary) return l.protocol == 0 ? setBinaryClock(port, address, clock) : rc::NoAnswer;
  if (type->family == Family::Full || type->family == Family::Small) return setFamilyClock(port, address, speed, clock);
  // The others (pvn417, tdz6000) keep no clock the PC can set.
  return rc::NoAnswer;
}

}  // namespace kwzlink
