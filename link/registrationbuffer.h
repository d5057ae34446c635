#pragma once

#include <cstdint>
#include <span>

#include "link/resultcode.h"
#include "platform/serialport.h"

// The single exchanges around a controller's registration buffer, shared by
// the registration download and the clearing of the buffer: the lock word
// of the memory protocol, the command telegram (clear = 111), and the page
// requests of the tdz6000. Each is one exchange; the callers own the
// attempts (see retryExchange).
namespace kwzlink {

// While the lock word holds {1, 0} the controller keeps its buffer still for
// the PC; {0, 0} lets it record into the ring again.
constexpr int kLockWordAddress = 0x14E5;
// tdz6000 pages: 4096 of 264 bytes, numbered 0..4095.
constexpr int kTdzPageBytes = 264;
constexpr int kTdzPageCount = 4096;

// Runs `exchange` up to `attempts` times until it returns 0; 201 ends the
// attempts at once. The last result is returned.
template <class Exchange>
ResultCode retryExchange(int attempts, Exchange&& exchange) {
  ResultCode result = rc::NothingExchanged;
  for (int i = 0; i < attempts; ++i) {
    result = exchange();
    if (result == rc::Ok || result == rc::Interrupted) break;
  }
  return result;
}

// Memory protocol: {1, 0} (locked) or {0, 0} at the lock word.
ResultCode WriteLockWord(platform::SerialPort& port, int address, bool locked);
// Memory protocol: lets go of the lock word with up to `attempts` writes of
// {0, 0}, made also after "Przerwij" (the request is held off for them and
// given back afterwards): a controller left locked stops recording for good.
// The last write's result.
ResultCode ReleaseLockWord(platform::SerialPort& port, int address, int attempts);
// A lock write whose data may have gone out (its confirmation wrong or
// missing, or the wait for it interrupted) may well have set the lock.
constexpr bool LockMayBeSet(ResultCode r) {
  return r == rc::BadConfirmation || r == rc::NoConfirmation || r == rc::Interrupted;
}
// Memory protocol: the five-byte command telegram at 0x14EB.
ResultCode SendCommandTelegram(platform::SerialPort& port, int address, int code, int argument);

// tdz6000: reads page `page` into `out` (264 bytes). 3 attempts of 2000 ms;
// an answer that does not repeat the request's first three bytes gives 320,
// one too short to hold a page 2.
ResultCode ReadTdzPage(platform::SerialPort& port, int address, int page, std::span<std::uint8_t, kTdzPageBytes> out);
// tdz6000: tells the controller that the PC has taken everything up to
// `page` (its read position). 5 attempts of 1500 ms; 320 as above.
ResultCode SetTdzReadPosition(platform::SerialPort& port, int address, int page);

}  // namespace kwzlink
