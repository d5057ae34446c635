// The housekeeping timer of the main window.
#include <QTimer>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/stationsettings.h"
#include "shell/session.h"
#include "shell/tmainform.h"
#include "store/module/datamodule1.h"

namespace shell {

namespace {

constexpr int kDailyBackup = 3;
// The tick comes every 5 s, twelve times in the set minute: a backup made
// less than this long ago (0.0007 day) is the one of this minute.
const std::int64_t kBackupRepeatMs = DateTime::daysToMs(0.0007);

}  // namespace

void TMainForm::TimerMainWolnyTimer() {
  // A backup or the monitor may run an event loop of its own, where the
  // timer goes on ticking; that tick must not start the same work again.
  if (inTick_) return;
  inTick_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{inTick_};
  try {
    if (session_.endOfSession) {
      close();
      return;
    }
    if (!session_.dataModule) return;
    StationSettings& settings = session_.dataModule->settings();
    if (!busy() && settings.flag(StationSettings::OpenMonitorAtNextTick)) {
      settings.setNumber(StationSettings::OpenMonitorAtNextTick, 0);
      openMonitor();
    }
    dailyBackup();
  } catch (...) {
    Dialogs::current().error(QStringLiteral("Main form - timer error"));
  }
}

void TMainForm::dailyBackup() {
  StationSettings& settings = session_.dataModule->settings();
  if (settings.number(StationSettings::BackupMode) != kDailyBackup) return;
  const DateTime now = Clock::current().now();
  if (now.hour() != settings.number(StationSettings::BackupHour) ||
      now.minute() != settings.number(StationSettings::BackupMinute))
    return;
  if (now.ms() - session_.lastBackup.ms() <= kBackupRepeatMs) return;

  // The monitor reads the running flag; the mode is 0 meanwhile so that
  // nothing takes this for a backup still to be made. Both come back, and
  // the time is kept, however the copy ends: a failed copy is not tried
  // again eleven times in the same minute.
  struct Running {
    Session& session;
    StationSettings& settings;
    ~Running() {
      session.lastBackup = Clock::current().now();
      session.backupRunning = false;
      settings.setNumber(StationSettings::BackupMode, kDailyBackup);
    }
  };
  session_.backupRunning = true;
  settings.setNumber(StationSettings::BackupMode, 0);
  Running running{session_, settings};
  runBackup(session_, true, settings.text(StationSettings::BackupDir), settings.text(StationSettings::BackupParams),
            this, settings.text(StationSettings::BackupProgram));
}

}  // namespace shell
