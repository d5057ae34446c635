#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/serialport.h"
#include "sim/line.h"

// The in-process serial port of the simulator: the link's exchanges run on
// it exactly as on a termios port, and the line behind it answers as the
// controllers do. Waits go through Clock::current(), so under a TestClock a
// wait loop advances virtual time instead of sleeping or spinning.
namespace sim {

class SimPort final : public platform::SerialPort {
 public:
  explicit SimPort(Line& line, QString name = {});

  // Makes the next open() fail the way a real port can (InUse, NoDevice, ...).
  void setOpenError(platform::PortError error) { openError_ = error; }
  // Every byte this port wrote, with the parity, stop bits and speed it left with.
  QList<WireByte> written() const { return line_.sent(); }
  Line& line() { return line_; }

  // A trace of the settings calls ("configure 9600 1 mark", "rs485 on"), for
  // tests of how the link drives the port.
  const QStringList& calls() const { return calls_; }

  platform::PortError open() override;
  void close() override;
  bool isOpen() const override { return open_; }
  QString name() const override { return name_; }

  platform::PortError configure(int baud, int stopBits, platform::Parity parity) override;
  int baud() const override { return settings_.baud; }

  bool write(const QByteArray& bytes) override;
  // Waits (through Clock) until the line time of the last written byte has passed.
  bool drain() override;
  int outputPending() override;

  int available() override;
  QByteArray read(int maxCount) override;
  void discardInput() override;
  void discardOutput() override;
  // Waits until the next answer byte arrives or maxMs has passed, whichever
  // comes first. Bytes already waiting do not end the wait: only new ones do,
  // so a loop that waits for an exact count moves on in time.
  void waitForInput(int maxMs) override;
  // Waits until `count` unread bytes are there (those already waiting
  // count), maxMs has passed or `stop` is set, waking at every line event
  // (a request byte reaching the controllers, an answer byte reaching the
  // PC) and at nothing else: under a TestClock the whole wait costs no real
  // time.
  bool waitForBytes(int count, int maxMs, const std::atomic<bool>* stop) override;

  void setRts(bool on) override;
  void setRs485(bool on) override;

 private:
  // Sleeps from one line event to the next until `done` or maxMs has passed.
  void waitUntil(int maxMs, const std::function<bool()>& done);

  Line& line_;
  QString name_;
  bool open_ = false;
  platform::PortError openError_ = platform::PortError::None;
  WireSettings settings_;
  QStringList calls_;
};

}  // namespace sim
