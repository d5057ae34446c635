#include "platform/serialdevices.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

bool isUsbSerialDevice(const QString& devicePath, const QString& sysClassTty) {
  const QFileInfo dev(devicePath);
  const QString real = dev.exists() ? dev.canonicalFilePath() : devicePath;
  if (real.contains(QLatin1String("usb"), Qt::CaseInsensitive)) return true;
  const QString name = QFileInfo(real).fileName();
  if (name.isEmpty()) return false;
  const QFileInfo sysDevice(QDir(sysClassTty).filePath(name + QStringLiteral("/device")));
  if (!sysDevice.exists()) return false;
  // The device link of a USB converter's tty points into a USB interface
  // (.../usb1/1-2/1-2:1.0/ttyUSB0); on-board UARTs point to a platform or
  // PNP device.
  return sysDevice.canonicalFilePath().contains(QLatin1String("/usb"));
}

}  // namespace platform
