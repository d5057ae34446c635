#pragma once

// The PC losing power in the middle of an import: the table sink fails with
// the engine's disk error at a chosen operation (the import's transaction
// is rolled back by it, as SQLite's journal does at the next start), and
// from that moment the PC neither stores nor sends anything more. The soak
// then starts "the program" anew.
#include <atomic>
#include <memory>

#include "platform/serialport.h"
#include "store/import/registrationimport.h"

namespace soak {

class PowerCut {
 public:
  // The cut comes at the `operation`-th sink call from now (1 = the next).
  void arm(int operation);
  void disarm() { countdown_ = 0; }
  bool fired() const { return fired_; }
  // The program starts again: the PC has power, nothing is armed.
  void powerBack();
  // Sink calls made since the start, cut or not.
  long operations() const { return operations_; }

  // Puts a sink around each import's table sink that counts its calls and
  // fails them once the cut has come.
  store::SinkWrapper wrapper();
  // Called by the wrapping sink before each operation; throws once the power is gone.
  void operation();

 private:
  std::atomic<int> countdown_{0};
  std::atomic<bool> fired_{false};
  std::atomic<long> operations_{0};
};

// A serial port that goes dead with the PC: once the cut has come, nothing
// leaves it and nothing is heard on it; its waits still pass in (virtual)
// time.
class PoweredPort final : public platform::SerialPort {
 public:
  PoweredPort(std::unique_ptr<platform::SerialPort> port, const PowerCut& power)
      : port_(std::move(port)), power_(power) {}

  platform::PortError open() override { return port_->open(); }
  void close() override { port_->close(); }
  bool isOpen() const override { return port_->isOpen(); }
  QString name() const override { return port_->name(); }
  platform::PortError configure(int baud, int stopBits, platform::Parity parity) override {
    return port_->configure(baud, stopBits, parity);
  }
  int baud() const override { return port_->baud(); }
  bool write(const QByteArray& bytes) override { return off() || port_->write(bytes); }
  bool drain() override { return off() || port_->drain(); }
  int outputPending() override { return off() ? 0 : port_->outputPending(); }
  int available() override { return off() ? 0 : port_->available(); }
  QByteArray read(int maxCount) override { return off() ? QByteArray() : port_->read(maxCount); }
  void discardInput() override { port_->discardInput(); }
  void discardOutput() override { port_->discardOutput(); }
  void waitForInput(int maxMs) override;
  bool waitForBytes(int count, int maxMs, const std::atomic<bool>* stop) override;
  void setRts(bool on) override { port_->setRts(on); }
  void setRs485(bool on) override { port_->setRs485(on); }

 private:
  bool off() const { return power_.fired(); }

  std::unique_ptr<platform::SerialPort> port_;
  const PowerCut& power_;
};

}  // namespace soak
