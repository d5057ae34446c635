// The housekeeping timer of the main window.
#include <QApplication>
#include <QDialog>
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
  // A backup runs an event loop of its own, where the timer goes on
  // ticking; that tick must not start the backup again, nor close the
  // program under it.
  if (inTick_) return;
  bool openMonitorNow = false;
  {
    inTick_ = true;
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{inTick_};
    try {
      if (session_.endOfSession) {
        closeForSessionEnd();
        return;
      }
      if (!session_.dataModule) return;
      StationSettings& settings = session_.dataModule->settings();
      if (!busy() && settings.flag(StationSettings::OpenMonitorAtNextTick)) {
        settings.setNumber(StationSettings::OpenMonitorAtNextTick, 0);
        openMonitorNow = true;
      }
      dailyBackup();
    } catch (...) {
      Dialogs::current().error(QStringLiteral("Main form - timer error"));
    }
  }
  // The monitor stays up for hours in its own event loop: opened outside the
  // tick, so that the ticks inside that loop still make the daily backup and
  // still see the end of the session.
  if (!openMonitorNow) return;
  try {
    openMonitor();
  } catch (...) {
    Dialogs::current().error(QStringLiteral("Main form - timer error"));
  }
}

void TMainForm::closeForSessionEnd() {
  // A window up over this one (the monitor above all) goes first, as if its
  // user closed it; the monitor may first wait for a read under way, so the
  // main window closes at a later tick, once nothing is up over it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    return;
  }
  close();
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
