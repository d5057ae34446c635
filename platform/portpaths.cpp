/*
 * Maps a port number 1..8 to its device path: a COMn entry under [Porty] in the ini file wins,
 * otherwise /dev/ttyS(n-1).
 */
#include "platform/portpaths.h"

#include <QFileInfo>
#include <QSettings>

namespace platform {

QString defaultDevicePath(int port) {
  if (port < kFirstPort || port > kLastPort) return {};
  return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

QString devicePathForPort(int port, const QString& iniPath) {
  if (port < kFirstPort || port > kLastPort) return {};
  if (QFileInfo::exists(iniPath)) {
    QSettings ini(iniPath, QSettings::IniFormat);
    const QString path = ini.value(QStringLiteral("Porty/COM%1").arg(port)).toString().trimmed();
    // An entry that is blank or only whitespace falls back to the default path.
    if (!path.isEmpty()) return path;
  }
  return defaultDevicePath(port);
}

}  // namespace platform
