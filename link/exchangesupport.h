#pragma once

#include <QByteArray>

#include "link/controllerlink.h"
#include "link/resultcode.h"
#include "platform/serialport.h"

// Small steps the three exchanges share.
namespace kwzlink::detail {

inline ControllerLink& link() { return ControllerLink::instance(); }

// Takes exactly `count` bytes; false when fewer are there (the read fails).
inline bool readExact(platform::SerialPort& port, int count, QByteArray* out) {
  if (count < 0 || port.available() < count) return false;
  *out = port.read(count);
  return out->size() == count;
}

// A failed read reports its step's code, or 201 when it failed because the
// user interrupted the wait.
inline ResultCode failedRead(ResultCode stepCode) { return link().interrupted() ? rc::Interrupted : stepCode; }

inline const std::uint8_t* u8(const QByteArray& b) { return reinterpret_cast<const std::uint8_t*>(b.constData()); }

}  // namespace kwzlink::detail
