#include "controllers/monitorslots.h"

#include <QSqlQuery>

#include "common/stationsettings.h"
#include "link/controllertypes.h"
#include "link/currentcontroller.h"
#include "store/engine/database.h"
#include "store/module/datamodule1.h"
#include "store/module/onlineregistration.h"
#include "store/module/processfilter.h"

namespace controllers {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;

// A controller not read yet: shown as not connected.
kwzlink::CurrentStateRecord notReadYet() {
  kwzlink::CurrentStateRecord r;
  r.result = 1;
  return r;
}

}  // namespace

MonitorSlots::MonitorSlots() {
  for (MonitorSlot& s : slots_) s.stored = notReadYet();
}

void MonitorSlots::rebuild(store::TDataModule1& dm) {
  std::array<MonitorSlot, kSlots> previous;
  std::swap(previous, slots_);
  count_ = 0;
  // The name index of the controller table (unique names); the id breaks a
  // tie a hand-edited table might still hold.
  QSqlQuery q =
      dm.database().exec(QStringLiteral("SELECT \"Id_numer\", \"NazwaSterow\", \"Opcja1\", \"Link_1\" FROM \"logger\" "
                                        "ORDER BY \"NazwaSterow\", \"Id_numer\""));
  std::array<bool, kSlots> taken{};
  while (q.next() && count_ < kSlots) {
    MonitorSlot& s = slots_[static_cast<std::size_t>(count_)];
    s.id = q.value(0).toInt();
    s.name = q.value(1).toString().left(kwzlink::CurrentController::kNameCapacity);
    s.nameOption = q.value(2).toInt();
    const store::OnlineRegistration online = store::unpackLink1(q.value(3).toInt());
    s.onlineEnabled = online.enabled;
    s.onlineIntervalMs = online.minutes * kMinuteMs;
    ++count_;
  }
  // Everything kept follows the controller, not the slot number: its last
  // read (shown in its box until it is read again), the on-line process, so
  // a reopened monitor goes on writing the process it was writing, and the
  // automatic download's memory. A controller added, or one that moved to
  // another slot when another was added or removed, never shows a
  // neighbour's last state: a new one shows as not read yet.
  for (MonitorSlot& s : slots_) s.stored = notReadYet();
  for (int i = 0; i < count_; ++i) {
    MonitorSlot& s = slots_[static_cast<std::size_t>(i)];
    for (int j = 0; j < kSlots; ++j) {
      const MonitorSlot& old = previous[static_cast<std::size_t>(j)];
      if (taken[static_cast<std::size_t>(j)] || old.id == 0 || old.id != s.id) continue;
      taken[static_cast<std::size_t>(j)] = true;
      s.onlineProcess = old.onlineProcess;
      s.onlineProgram = old.onlineProgram;
      s.lastSample = old.lastSample;
      s.tdzDownload = old.tdzDownload;
      s.stored = old.stored;
      break;
    }
  }
}

int MonitorSlots::slotOfId(int id) const {
  if (id == 0) return 0;
  for (int i = 0; i < count_; ++i)
    if (slots_[static_cast<std::size_t>(i)].id == id) return i + 1;
  return 0;
}

MonitorSlot& MonitorSlots::at(int slot) {
  Q_ASSERT(slot >= 1 && slot <= kSlots);
  return slots_[static_cast<std::size_t>(slot - 1)];
}

const MonitorSlot& MonitorSlots::at(int slot) const {
  Q_ASSERT(slot >= 1 && slot <= kSlots);
  return slots_[static_cast<std::size_t>(slot - 1)];
}

QString SlotProcessName(store::TDataModule1& dm, const MonitorSlot& slot, DateTime now) {
  const kwzlink::CurrentStateRecord& r = slot.stored;
  if (slot.nameOption == 1) return dm.ProgramName(r.program).value_or(QString());
  if (r.typeText == QStringLiteral("TYP: pvn417")) return QStringLiteral("PRACA");
  return dm.ProcessName(r.productId, r.program, slot.id, store::monthCode(now), dm.settings().userIdMaskOrDefault());
}

}  // namespace controllers
