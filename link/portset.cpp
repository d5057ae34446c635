/*
 * Keeps one lazily made slot per primary port number and a single alternative slot, each pairing a
 * port with a lease count and a close-when-free flag. lease hands out a shared_ptr whose deleter
 * calls release, so a close asked through closeOrDefer while leases live is carried out by the
 * last release. Every slot field is touched under mutex_, and the private helpers expect their
 * caller to hold it.
 */
#include "link/portset.h"

#include "platform/portpaths.h"
#include "platform/serialdevices.h"
#include "platform/termiosport.h"
#include "platform/tracedport.h"

namespace kwzlink {

PortSet::Factory devicePortFactory() {
  return [](int number) -> std::unique_ptr<platform::SerialPort> {
    const QString path = platform::devicePathForPort(number);
    // With no path there is no port, so primarySlot keeps no slot and tries again on the next
    // call.
    if (path.isEmpty()) return nullptr;
    return std::make_unique<platform::TracedPort>(std::make_unique<platform::TermiosPort>(path));
  };
}

PortSet::Factory singleDevicePortFactory(const QString& devicePath) {
  // The port number is ignored.
  return [devicePath](int) -> std::unique_ptr<platform::SerialPort> {
    return std::make_unique<platform::TracedPort>(std::make_unique<platform::TermiosPort>(devicePath));
  };
}

// Every port starts in RS-485 mode until applyRs485Settings or setRs485Mode says otherwise.
PortSet::PortSet() : factory_(devicePortFactory()) { rs485_.fill(true); }

PortSet::~PortSet() = default;

PortSet::SlotPtr PortSet::makeSlot(int number) {
  auto slot = std::make_shared<Slot>();
  slot->port = factory_(number);
  // A null port from the factory gives no slot at all.
  return slot->port ? slot : nullptr;
}

PortSet::Lease PortSet::lease(const SlotPtr& slot) {
  if (!slot) return nullptr;
  // The count changes under the mutex the caller holds.
  ++slot->leases;
  // A port still in the set is wanted again: a close waiting for the end of
  // the earlier use is overtaken by this one.
  slot->closeWhenFree = false;
  // The deleter keeps the slot, and with it the port, alive.
  return Lease(slot->port.get(), [this, slot](platform::SerialPort*) { release(*slot); });
}

void PortSet::release(Slot& slot) {
  QMutexLocker lock(&mutex_);
  // The port stays open while other leases remain, or when no close was asked.
  if (--slot.leases > 0 || !slot.closeWhenFree) return;
  slot.closeWhenFree = false;
  slot.port->close();
}

void PortSet::closeOrDefer(Slot& slot) {
  // The caller holds the mutex, so the lease count cannot change between the check and the flag.
  if (slot.leases > 0) {
    slot.closeWhenFree = true;
    return;
  }
  slot.port->close();
}

void PortSet::setFactory(Factory factory) {
  QMutexLocker lock(&mutex_);
  for (auto& p : primaries_) {
    if (p) closeOrDefer(*p);
    // The slot leaves the array even when its close is deferred, and a live lease's deleter keeps
    // it alive.
    p.reset();
  }
  if (alternative_) closeOrDefer(*alternative_);
  alternative_.reset();
  alternativeNumber_ = 0;
  factory_ = std::move(factory);
}

PortSet::SlotPtr PortSet::primarySlot(int number) {
  if (number < platform::kFirstPort || number > platform::kLastPort) return nullptr;
  // Numbers are 1-based: port 1 is primaries_[0].
  auto& slot = primaries_[static_cast<std::size_t>(number - 1)];
  if (!slot && factory_) {
    slot = makeSlot(number);
    // A newly made port takes the mode stored for its number, so modes set before the port existed
    // still apply.
    if (slot) slot->port->setRs485(rs485_[static_cast<std::size_t>(number - 1)]);
  }
  return slot;
}

platform::SerialPort* PortSet::primary(int number) {
  QMutexLocker lock(&mutex_);
  const SlotPtr slot = primarySlot(number);
  return slot ? slot->port.get() : nullptr;
}

PortSet::Lease PortSet::leasePrimary(int number) {
  QMutexLocker lock(&mutex_);
  return lease(primarySlot(number));
}

PortSet::SlotPtr PortSet::alternativeSlot(int number) {
  if (number < platform::kFirstPort || number > platform::kLastPort) return nullptr;
  // Asking for port 3 while the slot serves port 2 closes the port-2 slot, or defers the close
  // while it is leased.
  if (alternative_ && alternativeNumber_ != number) {
    closeOrDefer(*alternative_);
    alternative_.reset();
  }
  if (!alternative_ && factory_) {
    alternative_ = makeSlot(number);
    alternativeNumber_ = number;
    // This driver turns the line round with RTS itself.
    if (alternative_) alternative_->port->setRs485(false);
  }
  return alternative_;
}

platform::SerialPort* PortSet::alternative(int number) {
  QMutexLocker lock(&mutex_);
  const SlotPtr slot = alternativeSlot(number);
  return slot ? slot->port.get() : nullptr;
}

PortSet::Lease PortSet::leaseAlternative(int number) {
  QMutexLocker lock(&mutex_);
  return lease(alternativeSlot(number));
}

void PortSet::applyRs485Settings(bool rs485Automat, bool recognisePortType) {
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) {
    bool on = !rs485Automat;
    // USB detection runs only when automat is off and recognition is on: in that case a USB device
    // ends with the mode off.
    if (on && recognisePortType && platform::isUsbSerialDevice(platform::devicePathForPort(n))) on = false;
    setRs485Mode(n, on);
  }
}

void PortSet::setRs485Mode(int number, bool on) {
  if (number < platform::kFirstPort || number > platform::kLastPort) return;
  QMutexLocker lock(&mutex_);
  const auto i = static_cast<std::size_t>(number - 1);
  rs485_[i] = on;
  // Ports not made yet pick this value up in primarySlot.
  if (primaries_[i]) primaries_[i]->port->setRs485(on);
}

bool PortSet::rs485Mode(int number) const {
  if (number < platform::kFirstPort || number > platform::kLastPort) return false;
  QMutexLocker lock(&mutex_);
  return rs485_[static_cast<std::size_t>(number - 1)];
}

void PortSet::closePrimaries() {
  QMutexLocker lock(&mutex_);
  // The slots stay in the array, so the next primary() returns the same port object, now closed.
  for (auto& p : primaries_)
    if (p) closeOrDefer(*p);
}

void PortSet::closeAlternative() {
  QMutexLocker lock(&mutex_);
  if (alternative_) closeOrDefer(*alternative_);
}

}  // namespace kwzlink
