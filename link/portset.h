#pragma once

#include <QMutex>
#include <array>
#include <functional>
#include <memory>

#include "platform/serialport.h"

// The serial ports of the link: the eight primary ports, one per port number
// 1..8, opened on first use and kept open, and the alternative port that
// protocol-1 exchanges use when the station asks for it. Ports come from a
// factory: termios devices named by wkwz.ini in the programs, simulated
// lines in tests.
namespace kwzlink {

class PortSet {
 public:
  using Factory = std::function<std::unique_ptr<platform::SerialPort>(int number)>;

  PortSet();

  // Replaces the factory; every port made so far is closed and dropped.
  void setFactory(Factory factory);
  // The primary port of a number, made on first call; null when the number
  // is outside 1..8 or the factory has no such port (the port does not exist).
  platform::SerialPort* primary(int number);
  // The alternative port serving port `number`; switching it to another
  // number closes it first.
  platform::SerialPort* alternative(int number);

  // RS-485 mode of each primary port: on unless the converters switch by
  // themselves ("RS 485 -automat") or, with port-type recognition on, the
  // port is a USB converter. Applied to the ports now and to those made later.
  void applyRs485Settings(bool rs485Automat, bool recognisePortType);
  void setRs485Mode(int number, bool on);
  bool rs485Mode(int number) const;

  void closePrimaries();
  void closeAlternative();

 private:
  mutable QMutex mutex_;
  Factory factory_;
  std::array<std::unique_ptr<platform::SerialPort>, 8> primaries_;
  std::array<bool, 8> rs485_{};
  std::unique_ptr<platform::SerialPort> alternative_;
  int alternativeNumber_ = 0;
};

// The programs' factory: a traced termios port for the device of the port
// number (wkwz.ini [Porty] or /dev/ttyS(n-1)).
PortSet::Factory devicePortFactory();
// Service work: every port number is the one device given (a traced
// termios port), whatever wkwz.ini says.
PortSet::Factory singleDevicePortFactory(const QString& devicePath);

}  // namespace kwzlink
