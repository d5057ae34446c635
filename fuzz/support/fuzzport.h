#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QList>
#include <functional>

#include "platform/serialport.h"

// A serial line whose controller is the fuzzer. Each request the exchange
// writes gets an answer from the fuzzer's bytes: silence, raw bytes, or an
// answer built the way the framing wants it (right length and check sum)
// and then possibly cut short or padded, so the fuzzer reaches the checks
// behind a good check sum too. Part of an answer may come late, after some
// virtual milliseconds on the installed Clock.
namespace fuzzing {

struct AnswerPlan {
  // Whether the bytes written so far make a whole request to answer, given
  // the parity they were written with.
  std::function<bool(const QByteArray& written, platform::Parity parity)> complete;
  // The answer a good controller would give to the request (may be empty).
  std::function<QByteArray(const QByteArray& request, FuzzedDataProvider& fdp)> wellFormed;
};

class FuzzPort final : public platform::SerialPort {
 public:
  FuzzPort(FuzzedDataProvider& fdp, AnswerPlan plan);

  platform::PortError open() override;
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  QString name() const override { return QStringLiteral("fuzz"); }
  platform::PortError configure(int baud, int stopBits, platform::Parity parity) override;
  int baud() const override { return baud_; }
  bool write(const QByteArray& bytes) override;
  bool drain() override { return true; }
  int outputPending() override { return 0; }
  int available() override;
  QByteArray read(int maxCount) override;
  void discardInput() override;
  void discardOutput() override {}
  void waitForInput(int maxMs) override;
  void setRts(bool) override {}
  void setRs485(bool) override {}

 private:
  struct Late {
    std::int64_t dueMs;
    QByteArray bytes;
  };
  void deliverDue();
  void answer(const QByteArray& request);

  FuzzedDataProvider& fdp_;
  AnswerPlan plan_;
  bool open_ = false;
  int baud_ = 9600;
  platform::Parity parity_ = platform::Parity::None;
  QByteArray written_;
  QByteArray input_;
  QList<Late> late_;
};

}  // namespace fuzzing
