#pragma once

#include <QString>

// Port numbers 1..8 (COM1..COM8 in the controller records) and the device
// paths that serve them: /dev/ttyS(n-1) unless wkwz.ini, section [Porty],
// names another device for that port (COM3=/dev/ttyUSB0, or a stable
// /dev/serial/by-id path).
namespace platform {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 8;
constexpr const char* kPortIniName = "wkwz.ini";

// Empty for a number outside 1..8 (such a port does not exist).
QString devicePathForPort(int port, const QString& iniPath = QString::fromLatin1(kPortIniName));
QString defaultDevicePath(int port);

}  // namespace platform
