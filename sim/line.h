#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "sim/controller.h"
#include "sim/wire.h"

// A simulated RS-485 line: one PC end and any number of controllers. The PC
// end is a SimPort in-process or a pseudo-terminal served by kwz-sim; both
// drive the line through the same calls. Time is Clock::current(): bytes
// sent by the PC reach the controllers when their line time has passed, and
// a controller's answer becomes readable byte by byte the same way.
namespace sim {

class Line {
 public:
  explicit Line(QString name = QStringLiteral("COM1"));
  ~Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  const QString& name() const { return name_; }

  // Controllers live as long as the line; the reference stays valid.
  Controller& add(const ControllerConfig& config);
  // The first controller with this address, or null.
  Controller* find(int address) const;
  std::vector<Controller*> controllers() const;

  // With line-speed emulation a byte takes 11 bit times at its baud in both
  // directions; without it the line is instantaneous (controllers still wait
  // their reply and data delays).
  void setLineSpeedEmulation(bool on);
  bool lineSpeedEmulation() const;

  // --- the PC end ---------------------------------------------------------
  // Sends bytes under the given settings, after whatever is still going out.
  void transmit(QByteArrayView bytes, const WireSettings& settings);
  // Bytes the PC sent whose line time has not yet passed.
  int outputPending();
  // Line time when the PC's last byte has left, microseconds.
  std::int64_t transmitDoneUs();
  // Drops what the PC sent but has not yet gone out.
  void discardOutput();

  // Answer bytes that have arrived at the PC end and not been taken.
  int available();
  QByteArray take(int maxCount);
  void discardInput();
  // Line time of the next thing that will happen on the line (a PC byte
  // reaching the controllers or an answer byte reaching the PC), if any.
  std::optional<std::int64_t> nextEventUs();

  // What the PC sent (the most recent 64 KiB at least), with settings and line time.
  QList<WireByte> sent() const;
  void clearSent();

  static std::int64_t nowUs();

 private:
  void advanceLocked(std::int64_t nowUs);
  void scheduleAnswer(const Answer& answer, std::int64_t afterUs, int baud);

  QString name_;
  mutable QMutex mutex_;
  std::vector<std::unique_ptr<Controller>> controllers_;
  bool emulateSpeed_ = false;

  std::deque<WireByte> toControllers_;  // sent by the PC, not yet heard
  double pcTxDoneUs_ = 0;               // PC transmitter busy until
  std::deque<WireByte> toPc_;           // answer bytes, by arrival time
  double lineTxDoneUs_ = 0;             // controllers' side busy until
  QList<WireByte> sent_;
};

}  // namespace sim
