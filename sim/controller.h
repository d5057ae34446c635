#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sim/conditionmemory.h"
#include "sim/controllerstate.h"
#include "sim/controllertype.h"
#include "sim/fault.h"
#include "sim/processengine.h"
#include "sim/program.h"
#include "sim/programmemory.h"
#include "sim/recorded.h"
#include "sim/wire.h"

namespace sim {

enum class Protocol {
  Memory = 0,  // protocol 0, ninth-bit addressed memory access
  Block = 1,   // protocol 1, Modbus-style registers and blocks
};

struct ControllerConfig {
  int address = 1;
  // Type text ("TYP: pvx372", "tdz6000") or model word ("pvx372"). A tdz6000
  // identifies itself over `protocol` and answers its own length-prefixed
  // framing for everything else.
  QString type = QStringLiteral("TYP: pvx5300");
  Protocol protocol = Protocol::Memory;
  int speed = 9600;
  // The 13 characters of the identification's type field, verbatim; empty
  // takes defaultTypeField() of the type.
  QString typeField;
  // Pause between a request's last byte and the answer, and (protocol 0)
  // between the acknowledgement and the data that follow it.
  std::int64_t replyDelayUs = 0;
  std::int64_t dataDelayUs = 1000;
  // How much faster than Clock the controller's running clock goes (and with
  // it the processes it records): 60 makes an hour of process a minute.
  double clockRate = 1.0;
};

// The usual way to describe a controller: address, type, protocol, speed.
ControllerConfig controllerConfig(int address, const QString& type, Protocol protocol = Protocol::Memory,
                                  int speed = 9600);

// A request the controller accepted (a whole, valid frame addressed to it),
// kept for tests that check what the link sent.
struct Request {
  enum class Framing { Memory, MemoryData, Block, Prefixed };
  Framing framing = Framing::Memory;
  int code = 0;     // command (protocol 0) or function
  int subCode = 0;  // tdz6000 framing
  int a = 0;        // memory address / register / block selector
  int n = 0;        // length / count
  QByteArray data;  // written data, request payload
  std::int64_t atUs = 0;
  bool answered = false;  // false when a fault kept it silent
};

// One simulated controller: its configuration, state, memory, receivers and
// faults. Thread-safe: tests change state and faults while a link thread
// talks to it through the line.
class Registration;

class Controller {
 public:
  explicit Controller(ControllerConfig config);
  ~Controller();

  const ControllerConfig& config() const { return config_; }
  int address() const { return config_.address; }
  const TypeProfile& profile() const { return profile_; }

  ControllerState state() const;
  void setState(const ControllerState& state);
  // Changes the state under the controller's lock. The clock given to
  // `change` is the one running now; leaving it alone keeps it running,
  // changing it sets the controller's clock.
  template <class F>
  void updateState(F&& change) {
    QMutexLocker lock(&mutex_);
    const SimClock shown = clockAt();
    ControllerState s = state_;
    s.clock = shown;
    change(s);
    applyState(std::move(s), shown);
  }

  // Faults are used in the order they were injected.
  void injectFault(const Fault& fault);
  void clearFaults();
  int pendingFaults() const;

  // Memory outside the state block, for tests that need a byte the state
  // does not own (protocol 0 memory; protocol 1 registers, register r being
  // bytes 2r and 2r + 1). The state block is encoded over its own bytes
  // before every read, so pokes there do not last.
  void pokeMemory(int address, const QByteArray& bytes);
  QByteArray peekMemory(int address, int count) const;
  void pokeRegisters(int firstRegister, const QByteArray& bytes);
  QByteArray peekRegisters(int firstRegister, int count) const;
  // The 128-character identification text this controller reports.
  QString identificationText() const;
  // The payload of a protocol-1 block read (function 0x46) with this
  // selector; selector 0 is the identification and cannot be replaced.
  void setBlock(int selector, const QByteArray& payload);
  // Protocol-1 128-byte block writes (function 0x43): A << 8 | N high byte, data.
  QList<QPair<int, QByteArray>> blockWrites() const;

  // --- setup --------------------------------------------------------------
  // The 60 setup words the firmware works with. They stand in its setup
  // block (memory 0x1600 on protocol 0, register 0x1600 on protocol 1, word
  // i low byte first at byte 2i). Protocol 0: a write into the block changes
  // the memory only; telegram 10 makes the firmware take what the block
  // holds. Protocol 1: function 0x43 with A = 0 writes the block and the
  // firmware takes it at once. A pvn417 on protocol 1 keeps its state block
  // at register 0x1600 instead: reads there give its state, and a setup
  // written there is answered but changes nothing.
  static constexpr int kSetupWords = 60;
  using SetupWords = std::array<std::uint16_t, kSetupWords>;
  SetupWords setup() const;
  void setSetup(const SetupWords& words);

  // --- registrations ----------------------------------------------------
  // The buffer is the ring of image bytes 8192..32767 (protocols 0 and 1:
  // protocol-0 memory reads of 8192..32767 see it, function 0x44 reads it in
  // 4096-byte blocks) or, for tdz6000, 4096 pages of 264 bytes. The state's
  // write/read positions and block count are its pointers (bytes of the
  // image; pages for tdz6000).
  //
  // Attaches the process engine that runs programs and records them. It
  // takes its time from the controller's clock, which must be running.
  void setRecorder(const RecorderSettings& settings);
  bool hasRecorder() const;
  // A process command (start, pause, alarm, ...), text form as in
  // parseProcessCommand(). Returns an error text, empty when done.
  QString process(const ProcessCommand& command);
  QString process(const QString& command);
  // Everything recorded since the recorder was attached (ground truth).
  QList<RecordedProcess> recorded() const;
  QByteArray registrationImage() const;
  void setRegistrationImage(const QByteArray& image);
  QByteArray registrationPage(int page) const;
  void setRegistrationPage(int page, const QByteArray& bytes);
  // New records wait in a side buffer: the lock word at 0x14E5 is set, or a
  // protocol-1 block download is under way (from its first block request to
  // the closing request A = 0x0200 or A = 0, or 30 s without a request).
  bool registrationHeld() const;

  // --- technological programs --------------------------------------------
  // Program n (1-50) of a type that keeps programs (pvx372, pvx5300,
  // pvx6741, pv900kor): its 200 step bytes as they travel and its name as
  // the controller shows it. Other types keep none (empty; set does nothing).
  bool takesPrograms() const { return programs_ != nullptr; }
  QByteArray programSteps(int n) const;
  QString programName(int n) const;
  void setProgram(int n, const QByteArray& steps, const QString& name);
  // The cycle-condition set the same types keep (all zero on the others).
  ConditionMemory::EndConditions endConditions() const;
  ConditionMemory::RelayWords relayWords() const;
  void setConditions(const ConditionMemory::EndConditions& endConditions,
                     const ConditionMemory::RelayWords& relayWords);

  QList<Request> requests() const;
  void clearRequests();
  // Telegrams the firmware accepted (guards right), as command and argument.
  QList<QPair<int, int>> telegrams() const;

  // Line side: one byte as this controller hears it. Returns the answer to
  // schedule, if this byte completed a request that deserves one.
  Answer hear(const WireByte& byte);

 private:
  Answer hearMemory(const WireByte& byte);
  bool validMemoryFrame() const;
  Answer hearCrc(const WireByte& byte);
  Answer memoryFrame(const QByteArray& frame, std::int64_t atUs);
  Answer memoryData(std::int64_t atUs);
  Answer blockFrame(const QByteArray& frame, std::int64_t atUs);
  Answer prefixedFrame(const QByteArray& frame, std::int64_t atUs);
  void applyState(ControllerState changed, const SimClock& shownClock);
  Answer answerRequest(Request& request, const QByteArray& answer);
  Answer spoil(Answer answer, Request::Framing framing, bool isRead);
  void record(Request request);
  void refreshMemory();
  void runTelegram(const QByteArray& telegram);
  void takeClockFromMemory(int address, int count);
  bool setupOnRegisters() const;
  void showSetup();
  std::int64_t clockNowMs() const;
  SimClock clockAt() const;
  void catchUp();
  bool hasRing() const;
  QByteArray readMemory(int address, int count);
  void writeMemory(int address, const QByteArray& bytes);
  Answer registrationBlock(Request& r, const QByteArray& frame);
  QByteArray pageAnswer(const QByteArray& frame, const QByteArray& payload) const;

  ControllerConfig config_;
  TypeProfile profile_;
  mutable QMutex mutex_;
  ControllerState state_;
  std::int64_t clockSetAtMs_ = 0;
  QList<Fault> faults_;
  std::vector<std::uint8_t> memory_;     // protocol 0 address space
  std::vector<std::uint8_t> registers_;  // protocol 1 register space, bytes
  std::vector<std::uint8_t> identRom_;   // protocol 0 identification space
  QList<Request> requests_;
  QList<QPair<int, int>> telegrams_;
  QMap<int, QByteArray> blocks_;
  QList<QPair<int, QByteArray>> blockWrites_;
  SetupWords setup_{};
  std::unique_ptr<Registration> registration_;
  std::unique_ptr<ProgramMemory> programs_;
  std::unique_ptr<ConditionMemory> conditions_;  // with programs_
  std::int64_t lastBufferRequestMs_ = 0;

  // Receivers: the ninth-bit frame receiver (bytes and how each one's ninth
  // bit looked: 'A'ddress, 'D'ata, '?' unknown), the CRC-framed receiver, and
  // the data phase of a protocol-0 write.
  QByteArray rx_;
  QByteArray rxNinth_;
  QByteArray crcRx_;
  std::int64_t lastRxUs_ = -1;
  struct PendingWrite {
    int command = 0;
    int address = 0;
    int count = 0;
    QByteArray data;
    std::int64_t sinceUs = 0;
  };
  std::optional<PendingWrite> pendingWrite_;
};

}  // namespace sim
