#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "common/datetime.h"
#include "controllers/autoreaddecision.h"
#include "link/currentstaterecord.h"

namespace store {
class Dataset;
class TDataModule1;
}  // namespace store

// What the monitor keeps of each controller it shows: up to 128 slots,
// numbered from 1 in the order of the controller table's name index. The
// stored records and the automatic-download memory live as long as the
// program; the slot tables are rebuilt each time the monitor opens.
namespace controllers {

struct MonitorSlot {
  QString name;                       // NazwaSterow, up to 50 characters; empty: no controller here
  int id = 0;                         // Id_numer, 0 when the slot is free
  int nameOption = 0;                 // Opcja1: 1 names processes by program number
  bool onlineEnabled = false;         // OdLink1RegState
  std::int64_t onlineIntervalMs = 0;  // OdLink1RegMin as a time span
  // The on-line process being written: its pro_main Lp, the program it
  // records and the time of its last sample (zero: none taken yet).
  qint64 onlineProcess = 0;
  int onlineProgram = 0;
  DateTime lastSample;
  TdzDownloadMemory tdzDownload;  // follows the controller, like the on-line process
  // The last read of the controller, with the two items the monitor owns
  // (first-seen time and saved block count of the automatic download).
  kwzlink::CurrentStateRecord stored;
};

class MonitorSlots {
 public:
  static constexpr int kSlots = 128;
  static constexpr int kBoxes = 16;  // per page
  static constexpr int kLastPageOffset = kSlots - kBoxes;

  // Every stored record zeroed and marked not connected (result 1).
  MonitorSlots();

  // The slot tables anew from the controller table (its name order): names,
  // ids, name options and on-line settings. Stored records stay; the
  // on-line state of a slot stays only while the same controller keeps it.
  void rebuild(store::TDataModule1& dm);
  // 1 .. 128, or 0 when the controller has no slot (whole ids compared).
  int slotOfId(int id) const;
  // 1-based; 0 or out of range is a programming error.
  MonitorSlot& at(int slot);
  const MonitorSlot& at(int slot) const;
  int count() const { return count_; }  // slots holding a controller

 private:
  std::array<MonitorSlot, kSlots> slots_;
  int count_ = 0;
};

// The process name shown for a running controller: by program number
// (Opcja1 = 1; empty when the program has no name), "PRACA" for pvn417,
// otherwise the identifier rule over the product identifier with the user's
// identifier mask and the month code of `now`.
QString SlotProcessName(store::TDataModule1& dm, const MonitorSlot& slot, DateTime now);

}  // namespace controllers
