#pragma once

#include <QLoggingCategory>
#include <memory>

#include "platform/serialport.h"

// The serial traffic trace: every byte written and read, as hex, under the
// logging category "kwz.serial" at debug level, so a field problem can be
// replayed offline. kwz --trace switches the category on (to stderr).
Q_DECLARE_LOGGING_CATEGORY(lcSerial)

namespace platform {

// Formats bytes as "01 FE 0C ..." for the trace.
QString hexDump(const QByteArray& bytes);
void enableSerialTrace(bool on);

// Wraps another port and traces what passes through it; everything else is
// forwarded unchanged. Costs nothing noticeable while the category is off.
class TracedPort final : public SerialPort {
 public:
  explicit TracedPort(std::unique_ptr<SerialPort> inner);
  SerialPort& inner() { return *inner_; }
  // Bytes that went through since the port was made (benchmarks, service).
  std::int64_t bytesWritten() const { return written_; }
  std::int64_t bytesRead() const { return read_; }

  PortError open() override;
  void close() override;
  bool isOpen() const override { return inner_->isOpen(); }
  QString name() const override { return inner_->name(); }
  PortError configure(int baud, int stopBits, Parity parity) override;
  int baud() const override { return inner_->baud(); }
  bool write(const QByteArray& bytes) override;
  bool drain() override { return inner_->drain(); }
  int outputPending() override { return inner_->outputPending(); }
  int available() override { return inner_->available(); }
  QByteArray read(int maxCount) override;
  void discardInput() override;
  void discardOutput() override { inner_->discardOutput(); }
  void waitForInput(int maxMs) override { inner_->waitForInput(maxMs); }
  bool waitForBytes(int count, int maxMs, const std::atomic<bool>* stop) override {
    return inner_->waitForBytes(count, maxMs, stop);
  }
  void setRts(bool on) override { inner_->setRts(on); }
  void setRs485(bool on) override { inner_->setRs485(on); }

 private:
  std::unique_ptr<SerialPort> inner_;
  std::int64_t written_ = 0;
  std::int64_t read_ = 0;
};

}  // namespace platform
