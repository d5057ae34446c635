#pragma once

#include <QString>

// What the system knows about a serial device, for the RS-485 decision: a
// USB converter switches the line direction by itself, so the driver's
// RS-485 mode is left off for it when port-type recognition is on.
namespace platform {

// Resolves symlinks (/dev/serial/by-id/..., the simulator's ./sim/COM1) and
// looks the tty up in /sys/class/tty: true when its device hangs on a USB bus.
bool isUsbSerialDevice(const QString& devicePath, const QString& sysClassTty = QStringLiteral("/sys/class/tty"));

}  // namespace platform
