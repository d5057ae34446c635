#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "sim/controllerstate.h"
#include "sim/controllertype.h"
#include "sim/pagememory.h"
#include "sim/processengine.h"
#include "sim/ringmemory.h"

// A controller's registration buffer: the ring (protocols 0 and 1) or the
// pages (tdz6000), the buffer pointers its state reports, and the process
// engine that fills it when one is attached. The controller calls it under
// its own lock.
namespace sim {

class PageRecording;
class RingRecording;

class Registration {
 public:
  explicit Registration(const TypeProfile& type);
  ~Registration();

  bool paged() const { return pages_ != nullptr; }

  // --- the process --------------------------------------------------------
  // Attaches a process engine; one attached before is dropped (its records
  // stay in memory, the ground truth starts anew). `productId` is the
  // controller's own identifier.
  void attach(const RecorderSettings& settings, const QString& productId);
  bool attached() const { return engine_ != nullptr; }
  const RecorderSettings* settings() const;
  // Brings the process to `now`; nothing moves without a valid time.
  void catchUp(const std::optional<DateTime>& now);
  QString apply(const ProcessCommand& command, const std::optional<DateTime>& now);
  QList<RecordedProcess> recorded() const;

  // Writes the pointers, and the process when one runs, into the state.
  void show(ControllerState& state) const;
  // Takes the pointers a test (or a control command) put into the state.
  void takePointers(const ControllerState& before, const ControllerState& after);

  // --- the ring -------------------------------------------------------------
  QByteArray image() const;  // 32 768 bytes (zero for a paged controller)
  QByteArray read(int offset, int count) const;
  void poke(int offset, const QByteArray& bytes);
  // Held (lock word set, block download under way): new records wait.
  enum HoldReason { LockWord = 1, BlockDownload = 2 };
  void hold(HoldReason reason, bool on);
  bool held() const { return holds_ != 0; }
  int holds() const { return holds_; }
  // Telegram 111: the ring is erased, both pointers go to its first word.
  void clear();
  // The PC took the buffer (protocol 1, A = 0): read pointer := write pointer.
  void taken();

  // --- the pages --------------------------------------------------------------
  QByteArray page(int number) const;
  void setPage(int number, const QByteArray& bytes);
  // The PC took pages up to `number` (function 0x44, sub-code 2).
  void setReadPage(int number);

 private:
  TypeProfile type_;
  std::unique_ptr<RingMemory> ring_;
  std::unique_ptr<PageMemory> pages_;
  std::unique_ptr<RingRecording> ringRecording_;
  std::unique_ptr<PageRecording> pageRecording_;
  std::unique_ptr<ProcessEngine> engine_;
  int ringRead_ = 0;
  int blockCount_ = 0;  // besides the words the recording wrote since the last take
  int holds_ = 0;
};

}  // namespace sim
