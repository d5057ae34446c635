// The housekeeping timer of the main window.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/stationsettings.h"
#include "shell/runbackup.h"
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
  // The tick may pass through an event loop (the event log's pause, the
  // closing of a window over this one); a tick met there is not nested.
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
      if (!busy() && period_.isEmpty() && settings.flag(StationSettings::OpenMonitorAtNextTick)) {
        settings.setNumber(StationSettings::OpenMonitorAtNextTick, 0);
        openMonitorNow = true;
      }
      dailyBackup();
    } catch (...) {
      timerError();
    }
  }
  // The monitor stays up for hours in its own event loop. Qt never delivers
  // a timer's tick again while its previous tick is still being handled, so
  // a monitor opened inside the tick would stop the housekeeping for as
  // long as it is up: no daily backup, no end of the session. It is opened
  // from the event loop right after the tick instead.
  if (!openMonitorNow) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (closed_) return;
        try {
          openMonitor();
        } catch (...) {
          timerError();
        }
      },
      Qt::QueuedConnection);
}

void TMainForm::timerError() {
  // Told without a click to wait for: the housekeeping goes on by itself.
  Dialogs::current().notice(Dialogs::Kind::Error, QStringLiteral("Main form - timer error"));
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
  // The mode is 0 while the copy runs, so that nothing takes this for a
  // copy still to be made; the time is kept however the copy ends, so a
  // failed copy is not tried again eleven times in the same minute.
  if (backupInBackground({settings.text(StationSettings::BackupDir), settings.text(StationSettings::BackupParams),
                          settings.text(StationSettings::BackupProgram)},
                         0))
    session_.lastBackup = now;
}

bool TMainForm::backupInBackground(const BackupOrder& order, int modeDuring) {
  if (session_.backupRunning || modeAfterBackup_ || BackupRun::underWay() > 0 || !session_.dataModule) return false;
  StationSettings& settings = session_.dataModule->settings();
  modeAfterBackup_ = settings.number(StationSettings::BackupMode);
  if (modeDuring >= 0) settings.setNumber(StationSettings::BackupMode, modeDuring);
  session_.backupRunning = true;
  try {
    startBackup(order, [self = QPointer<TMainForm>(this)](bool ok) {
      if (self) self->backupEnded(ok);
    });
  } catch (...) {
    backupEnded(false);
    throw;
  }
  return true;
}

void TMainForm::backupEnded(bool ok) {
  if (!modeAfterBackup_) return;
  session_.lastBackup = Clock::current().now();
  session_.backupRunning = false;
  if (session_.dataModule) session_.dataModule->settings().setNumber(StationSettings::BackupMode, *modeAfterBackup_);
  modeAfterBackup_.reset();
  if (closed_) return;
  // Nobody waits for this copy: what came of it goes to the event log, and
  // a failure stays on the screen for whoever comes, without a click that
  // would hold anything up.
  if (session_.dataModule) session_.dataModule->LogEvent(ok ? kEventBackupMade : kEventBackupFailed, 0, 0);
  if (!ok) Dialogs::current().notice(Dialogs::Kind::Error, backupFailedText());
}

void TMainForm::endBackup() {
  backup_.reset();
  if (modeAfterBackup_) backupEnded(false);
}

}  // namespace shell
