#pragma once

#include <QString>

#include "platform/serialport.h"

namespace linktest {

// A port that opens, takes every byte and never answers: the base of the
// tests' ports that differ from it in one or two ways.
class SilentPort : public platform::SerialPort {
 public:
  platform::PortError open() override { return platform::PortError::None; }
  void close() override {}
  bool isOpen() const override { return true; }
  QString name() const override { return QStringLiteral("silent"); }
  platform::PortError configure(int, int, platform::Parity) override { return platform::PortError::None; }
  int baud() const override { return 9600; }
  bool write(const QByteArray&) override { return true; }
  bool drain() override { return true; }
  int outputPending() override { return 0; }
  int available() override { return 0; }
  QByteArray read(int) override { return {}; }
  void discardInput() override {}
  void discardOutput() override {}
  void waitForInput(int) override {}
  bool waitForBytes(int, int, const std::atomic<bool>*) override { return false; }
  void setRts(bool) override {}
  void setRs485(bool) override {}
};

}  // namespace linktest
