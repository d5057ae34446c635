#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "link/currentcontroller.h"
#include "link/currentstaterecord.h"
#include "link/identitycache.h"
#include "link/portset.h"
#include "link/transactiongate.h"

class StationSettings;

// The process-wide state of the controller link. The windows write it
// before a worker thread starts and the thread while it runs (one
// transaction at a time); InterruptRequest is the one field the main thread
// writes while a thread runs.
namespace kwzlink {

class ControllerLink {
 public:
  static constexpr int kSharedBufferSize = 8192;
  static constexpr int kDefaultReplyUnit = 1500;
  static constexpr int kDefaultSettleDelay = 450;
  static constexpr int kDefaultFlushDelay = 200;

  static ControllerLink& instance();

  // Takes the station's serial options: the alternative port for protocol 1,
  // the tdz6000 thawing mode and the RS-485 mode of the eight ports ("RS 485
  // -automat", port-type recognition), and the tdz6000's smoke label and
  // step names.
  void applyStationSettings(const StationSettings& settings);

  // Set by "Przerwij"; cleared when a command starts (a window creates its
  // worker). While set every wait ends at once and every failed read reports
  // 201. A request made between two transactions of one command (the
  // identification and the download of 120) stops the second.
  std::atomic<bool> InterruptRequest{false};
  bool interrupted() const { return InterruptRequest.load(std::memory_order_relaxed); }
  // Where a transaction starts: called outside a worker's command (a tool or
  // a test calling the transaction itself) the transaction is a command of
  // its own and a request left from before is cleared; inside a command the
  // request stays, since the user made it for this command.
  void clearInterruptOutsideCommand();
  // Marks the calling thread as running a worker's command while it lives.
  class CommandScope {
   public:
    CommandScope();
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

   private:
    bool outer_;
  };

  // Link timings in milliseconds.
  std::atomic<int> ReplyUnit{kDefaultReplyUnit};
  std::atomic<int> SettleDelay{kDefaultSettleDelay};
  std::atomic<int> FlushDelay{kDefaultFlushDelay};

  // Request data and answers of every transaction. Transactions that send a
  // 128-byte block send whatever its first 128 bytes hold.
  std::array<std::uint8_t, kSharedBufferSize> SharedBuffer{};
  std::span<std::uint8_t> sharedBuffer() { return SharedBuffer; }

  // The transaction under way: protocol of the controller (0 memory, 1
  // block), its port number and line speed (vTrans).
  int protocol = 0;
  int portNumber = 0;
  int lineSpeed = 9600;
  // "Transmisja Windows XP / Windows 2000": protocol-1 exchanges go through
  // the alternative port. (Written by the windows when the parameters
  // change, read by a worker: atomic.)
  std::atomic<bool> alternativeDriver{false};
  // "TDZ 6000 - tryb rozmrażania": the tdz6000 is a thawing room.
  std::atomic<bool> tdzThawingMode{false};
  // The windows' texts of the tdz6000: its smoke-temperature label ("Temp.
  // dymu" unless the station names it) and its step names by position.
  QString tdzSmokeLabel = QStringLiteral("Temp. dymu");
  QStringList tdzStepNames;

  // TypeText of the transaction under way, compared against the type table.
  QString TypeText;
  // The shared record of command 102, and the controller of the next
  // transaction: a worker takes its copy when it is created, so a window
  // loading another controller meanwhile does not change the one a
  // running command talks to.
  CurrentStateRecord CurrentState;
  CurrentController Current;

  // Held by a worker for its whole command.
  TransactionGate gate;

  IdentityCache identityCache;
  PortSet ports;
};

}  // namespace kwzlink
