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
  // A port held for an exchange run (a worker holds its port for its
  // command): while any lease of a port lives, the port is neither closed
  // nor destroyed; a close, a switch or a new factory asked meanwhile takes
  // the port out of use at once and closes it when the last lease goes.
  // Leases must not outlive the set.
  using Lease = std::shared_ptr<platform::SerialPort>;

  PortSet();
  ~PortSet();
  PortSet(const PortSet&) = delete;
  PortSet& operator=(const PortSet&) = delete;

  // Replaces the factory; every port made so far is closed and dropped
  // (a leased one when its lease ends).
  void setFactory(Factory factory);
  // The primary port of a number, made on first call; null when the number
  // is outside 1..8 or the factory has no such port (the port does not exist).
  // The pointer is good only while nothing replaces the port: code on
  // another thread than the one using it holds a lease instead.
  platform::SerialPort* primary(int number);
  Lease leasePrimary(int number);
  // The alternative port serving port `number`; switching it to another
  // number closes it first (a leased one when its lease ends).
  platform::SerialPort* alternative(int number);
  Lease leaseAlternative(int number);

  // RS-485 mode of each primary port: on unless the converters switch by
  // themselves ("RS 485 -automat") or, with port-type recognition on, the
  // port is a USB converter. Applied to the ports now and to those made later.
  void applyRs485Settings(bool rs485Automat, bool recognisePortType);
  void setRs485Mode(int number, bool on);
  bool rs485Mode(int number) const;

  // Closed now, or when the last lease of a port in use goes.
  void closePrimaries();
  void closeAlternative();

 private:
  struct Slot {
    std::unique_ptr<platform::SerialPort> port;
    int leases = 0;  // guarded by the set's mutex
    bool closeWhenFree = false;
  };
  using SlotPtr = std::shared_ptr<Slot>;

  SlotPtr makeSlot(int number);
  Lease lease(const SlotPtr& slot);
  void release(Slot& slot);
  // Closes the port now, or marks it to close when its last lease goes.
  static void closeOrDefer(Slot& slot);
  SlotPtr primarySlot(int number);
  SlotPtr alternativeSlot(int number);

  mutable QMutex mutex_;
  Factory factory_;
  std::array<SlotPtr, 8> primaries_;
  std::array<bool, 8> rs485_{};
  SlotPtr alternative_;
  int alternativeNumber_ = 0;
};

// The programs' factory: a traced termios port for the device of the port
// number (wkwz.ini [Porty] or /dev/ttyS(n-1)).
PortSet::Factory devicePortFactory();
// Service work: every port number is the one device given (a traced
// termios port), whatever wkwz.ini says.
PortSet::Factory singleDevicePortFactory(const QString& devicePath);

}  // namespace kwzlink
