#pragma once

#include <QString>

#include "platform/serialport.h"

// A real serial device through POSIX termios: raw 8-bit bytes, mark/space
// (stick) parity for the address bytes of the memory protocol, one or two
// stop bits, no parity check on input, RS-485 direction switching by the
// driver where it has it. The port is opened non-blocking and locked
// against every other program (flock plus TIOCEXCL) while it is open.
namespace platform {

class TermiosPort final : public SerialPort {
 public:
  explicit TermiosPort(QString devicePath);
  ~TermiosPort() override;
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  PortError open() override;
  void close() override;
  bool isOpen() const override { return fd_ >= 0; }
  QString name() const override { return path_; }

  // On a closed port the settings are kept and applied when it opens.
  PortError configure(int baud, int stopBits, Parity parity) override;
  int baud() const override { return baud_; }

  bool write(const QByteArray& bytes) override;
  // Waits (through Clock) for the output queue to empty, at most its line
  // time and a margin; a queue that does not empty by then is thrown away
  // and the drain fails. Then tcdrain for the transmitter's last bytes.
  bool drain() override;
  int outputPending() override;

  int available() override;
  QByteArray read(int maxCount) override;
  void discardInput() override;
  void discardOutput() override;
  void waitForInput(int maxMs) override;
  // Sleeps in poll() until the driver has input, takes it, and goes on until
  // the count is there, the time is up, `stop` is set or the line is gone
  // (hang-up).
  bool waitForBytes(int count, int maxMs, const std::atomic<bool>* stop) override;

  void setRts(bool on) override;
  void setRs485(bool on) override;

  // Whether the driver accepted the last RS-485 request; false when it does
  // not know the request (a pseudo-terminal, most USB converters), which
  // means the converter switches the direction itself.
  bool rs485Applied() const { return rs485Applied_; }
  // errno text of the last failure, for traces and service messages.
  const QString& lastError() const { return lastError_; }

 private:
  PortError apply();
  void applyRs485();
  void takeFromDriver();
  PortError fail(PortError kind);

  QString path_;
  int fd_ = -1;
  int baud_ = 9600;
  int stopBits_ = 2;
  Parity parity_ = Parity::None;
  bool rs485Wanted_ = false;
  bool rs485Applied_ = false;
  QString lastError_;
  // Bytes taken from the driver and not yet read. The driver's own input
  // buffer holds at most 4095 bytes (the tty line discipline's), so an
  // answer longer than that (a 4103-byte registration block) arrives whole
  // only if it is taken while it comes.
  QByteArray input_;
};

// The termios speed constant for a line speed; 0 when there is none.
unsigned int termiosSpeed(int baud);

}  // namespace platform
