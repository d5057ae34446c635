#pragma once

#include "platform/serialport.h"
#include "sim/simport.h"

namespace linktest {

// A simulated line's port with every call passed on unchanged: the base of
// the tests' ports that differ from the simulated one in a single call (a
// drain that never ends, a write that hangs).
class ForwardingSimPort : public platform::SerialPort {
 public:
  explicit ForwardingSimPort(sim::Line& line) : port_(line) {}
  sim::SimPort& sim() { return port_; }
  platform::PortError open() override { return port_.open(); }
  void close() override { port_.close(); }
  bool isOpen() const override { return port_.isOpen(); }
  QString name() const override { return port_.name(); }
  platform::PortError configure(int baud, int stopBits, platform::Parity parity) override {
    return port_.configure(baud, stopBits, parity);
  }
  int baud() const override { return port_.baud(); }
  bool write(const QByteArray& bytes) override { return port_.write(bytes); }
  bool drain() override { return port_.drain(); }
  int outputPending() override { return port_.outputPending(); }
  int available() override { return port_.available(); }
  QByteArray read(int maxCount) override { return port_.read(maxCount); }
  void discardInput() override { port_.discardInput(); }
  void discardOutput() override { port_.discardOutput(); }
  void waitForInput(int maxMs) override { port_.waitForInput(maxMs); }
  bool waitForBytes(int count, int maxMs, const std::atomic<bool>* stop) override {
    return port_.waitForBytes(count, maxMs, stop);
  }
  void setRts(bool on) override { port_.setRts(on); }
  void setRs485(bool on) override { port_.setRs485(on); }

 private:
  sim::SimPort port_;
};

}  // namespace linktest
