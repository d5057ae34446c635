/*
 * Logs port traffic and settings under lcSerial, then forwards each call to the wrapped port. The
 * written and read byte counters grow on every write and read, whether the trace is on or off.
 */
#include "platform/tracedport.h"

// The category starts at warning level, so debug traces stay silent until enableSerialTrace turns
// them on.
Q_LOGGING_CATEGORY(lcSerial, "kwz.serial", QtWarningMsg)

namespace platform {

namespace {
const char* parityName(Parity p) {
  switch (p) {
    case Parity::None:
      return "N";
    case Parity::Mark:
      return "M";
    case Parity::Space:
      return "S";
  }
  return "?";
}
}  // namespace

// For example, the bytes 0x01 0xFE become "01 FE".
QString hexDump(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

void enableSerialTrace(bool on) {
  QLoggingCategory::setFilterRules(on ? QStringLiteral("kwz.serial.debug=true")
                                      : QStringLiteral("kwz.serial.debug=false"));
}

TracedPort::TracedPort(std::unique_ptr<SerialPort> inner) : inner_(std::move(inner)) {}

PortError TracedPort::open() {
  const PortError e = inner_->open();
  qCDebug(lcSerial).noquote() << name() << "open" << (e == PortError::None ? "ok" : "failed") << static_cast<int>(e);
  return e;
}

void TracedPort::close() {
  qCDebug(lcSerial).noquote() << name() << "close";
  inner_->close();
}

PortError TracedPort::configure(int baud, int stopBits, Parity parity) {
  // Logs, for example, "set 9600 8M2" for 9600 baud, mark parity and two stop bits.
  qCDebug(lcSerial).noquote()
      << name() << QStringLiteral("set %1 8%2%3").arg(baud).arg(QLatin1String(parityName(parity))).arg(stopBits);
  return inner_->configure(baud, stopBits, parity);
}

bool TracedPort::write(const QByteArray& bytes) {
  qCDebug(lcSerial).noquote() << name() << "->" << hexDump(bytes);
  // Counted before the inner write, so bytes of a failed write are counted too.
  written_ += bytes.size();
  return inner_->write(bytes);
}

QByteArray TracedPort::read(int maxCount) {
  QByteArray got = inner_->read(maxCount);
  read_ += got.size();
  qCDebug(lcSerial).noquote() << name() << "<-" << hexDump(got);
  return got;
}

void TracedPort::discardInput() {
  // available() on the inner port is called only while tracing, so a discard with the trace off
  // costs nothing extra.
  if (lcSerial().isDebugEnabled()) {
    // What is thrown away is part of the story when a line misbehaves.
    const int n = inner_->available();
    if (n > 0) qCDebug(lcSerial).noquote() << name() << "discard" << n << "bytes";
  }
  inner_->discardInput();
}

}  // namespace platform
