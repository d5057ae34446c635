/*
 * Sets the line speed, reconfiguring the port only when its baud differs, and turns port errors
 * into result codes.
 */
#include "link/exchanges.h"
#include "link/exchangesupport.h"

namespace kwzlink {

using detail::link;
using platform::PortError;
using platform::SerialPort;

ResultCode resultOfPortError(PortError error) {
  switch (error) {
    case PortError::None:
      return rc::Ok;
    case PortError::InUse:
      return rc::PortInUse;
    case PortError::NoDevice:
      return rc::PortMissing;
    case PortError::IoError:
      return rc::PortIoError;
    case PortError::Other:
      return rc::NoAnswer;
  }
  return rc::NoAnswer;
}

ResultCode SetLineSpeed(SerialPort& port, int speed) {
  // Recorded before anything is tried, so it holds the asked speed even when configure fails.
  link().lineSpeed = speed;
  // With the baud already right, the port keeps the parity and stop bits it last had.
  if (port.baud() == speed) return rc::Ok;
  return resultOfPortError(port.configure(speed, 2, platform::Parity::None));
}

}  // namespace kwzlink
