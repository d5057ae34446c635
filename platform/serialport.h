#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

// One serial line as the link sees it. Two implementations: the POSIX
// termios port for real RS-485 adapters and the simulator's in-process port
// for tests. Nothing here waits on its own except drain(), waitForInput()
// and waitForBytes(): the link's exchanges own every time-out, through Clock.
namespace platform {

enum class Parity { None, Mark, Space };

// Why a port could not be opened or configured; the link turns these into
// its result codes (InUse 210, NoDevice 212, IoError 214, Other 200).
enum class PortError { None, InUse, NoDevice, IoError, Other };

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  virtual PortError open() = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // A short name for traces and messages ("/dev/ttyS0", "sim:COM1").
  virtual QString name() const = 0;

  // Line settings: 8 data bits always. Bytes already written leave with the
  // settings they were written under (a parity switch drains first).
  virtual PortError configure(int baud, int stopBits, Parity parity) = 0;
  virtual int baud() const = 0;

  virtual bool write(const QByteArray& bytes) = 0;
  // Blocks until every written byte has left the transmitter.
  virtual bool drain() = 0;
  virtual int outputPending() = 0;

  virtual int available() = 0;                // unread input bytes
  virtual QByteArray read(int maxCount) = 0;  // what is there, at most maxCount; never waits
  virtual void discardInput() = 0;
  virtual void discardOutput() = 0;
  // Returns when new input arrives or after maxMs, whichever comes first;
  // bytes already waiting do not end the wait.
  virtual void waitForInput(int maxMs) = 0;
  // Returns once at least `count` unread bytes are there (bytes already
  // waiting count), `maxMs` has passed, or `stop` (may be null) is found set
  // when the wait wakes; true when the count is there. An exchange waits on
  // this, so it moves on the moment its answer is in. The ports here wait
  // for the count itself; this default waits for the next byte only and
  // may return before either, so callers loop on their own time limit.
  virtual bool waitForBytes(int count, int maxMs, const std::atomic<bool>* stop);

  // Line direction: RTS raised while transmitting (alternative driver), or
  // the driver's own RS-485 switching where it has one.
  virtual void setRts(bool on) = 0;
  virtual void setRs485(bool on) = 0;
};

}  // namespace platform
