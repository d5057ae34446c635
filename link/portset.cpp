#include "link/portset.h"

#include "platform/portpaths.h"
#include "platform/serialdevices.h"
#include "platform/termiosport.h"
#include "platform/tracedport.h"

namespace kwzlink {

PortSet::Factory devicePortFactory() {
  return [](int number) -> std::unique_ptr<platform::SerialPort> {
    const QString path = platform::devicePathForPort(number);
    if (path.isEmpty()) return nullptr;
    return std::make_unique<platform::TracedPort>(std::make_unique<platform::TermiosPort>(path));
  };
}

PortSet::Factory singleDevicePortFactory(const QString& devicePath) {
  return [devicePath](int) -> std::unique_ptr<platform::SerialPort> {
    return std::make_unique<platform::TracedPort>(std::make_unique<platform::TermiosPort>(devicePath));
  };
}

PortSet::PortSet() : factory_(devicePortFactory()) { rs485_.fill(true); }

void PortSet::setFactory(Factory factory) {
  QMutexLocker lock(&mutex_);
  for (auto& p : primaries_) {
    if (p) p->close();
    p.reset();
  }
  if (alternative_) alternative_->close();
  alternative_.reset();
  alternativeNumber_ = 0;
  factory_ = std::move(factory);
}

platform::SerialPort* PortSet::primary(int number) {
  if (number < platform::kFirstPort || number > platform::kLastPort) return nullptr;
  QMutexLocker lock(&mutex_);
  auto& slot = primaries_[static_cast<std::size_t>(number - 1)];
  if (!slot && factory_) {
    slot = factory_(number);
    if (slot) slot->setRs485(rs485_[static_cast<std::size_t>(number - 1)]);
  }
  return slot.get();
}

platform::SerialPort* PortSet::alternative(int number) {
  if (number < platform::kFirstPort || number > platform::kLastPort) return nullptr;
  QMutexLocker lock(&mutex_);
  if (alternative_ && alternativeNumber_ != number) {
    alternative_->close();
    alternative_.reset();
  }
  if (!alternative_ && factory_) {
    alternative_ = factory_(number);
    alternativeNumber_ = number;
    // This driver turns the line round with RTS itself.
    if (alternative_) alternative_->setRs485(false);
  }
  return alternative_.get();
}

void PortSet::applyRs485Settings(bool rs485Automat, bool recognisePortType) {
  for (int n = platform::kFirstPort; n <= platform::kLastPort; ++n) {
    bool on = !rs485Automat;
    if (on && recognisePortType && platform::isUsbSerialDevice(platform::devicePathForPort(n))) on = false;
    setRs485Mode(n, on);
  }
}

void PortSet::setRs485Mode(int number, bool on) {
  if (number < platform::kFirstPort || number > platform::kLastPort) return;
  QMutexLocker lock(&mutex_);
  const auto i = static_cast<std::size_t>(number - 1);
  rs485_[i] = on;
  if (primaries_[i]) primaries_[i]->setRs485(on);
}

bool PortSet::rs485Mode(int number) const {
  if (number < platform::kFirstPort || number > platform::kLastPort) return false;
  QMutexLocker lock(&mutex_);
  return rs485_[static_cast<std::size_t>(number - 1)];
}

void PortSet::closePrimaries() {
  QMutexLocker lock(&mutex_);
  for (auto& p : primaries_)
    if (p) p->close();
}

void PortSet::closeAlternative() {
  QMutexLocker lock(&mutex_);
  if (alternative_) alternative_->close();
}

}  // namespace kwzlink
