// Backup copies that nobody waits for: the daily one and the start-up one
// of a station started by the desktop session. They run beside the monitor,
// an outside program that hangs is ended at its time limit, and none of it
// outlives the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <csignal>

#include "common/stationsettings.h"
#include "shell/backuprun.h"
#include "shell/runbackup.h"
#include "shell/shellwindows.h"
#include "shell/tmainform.h"
#include "shell/windowregistry.h"
#include "store/backup/externalprogram.h"
#include "tests/shell/backup_fixture.h"

namespace {

using S = StationSettings;

template <typename Done>
bool runEventsUntil(Done done, int limitMs = 3000) {
  QElapsedTimer spent;
  spent.start();
  while (!done() && spent.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Running, not a zombie waiting to be reaped.
bool alive(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = status.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close > 0 && line.mid(close + 2, 1) != "Z";
}

qint64 pidIn(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

TEST(ProgramJobTest, AProgramThatHangsIsEndedAtItsLimitWithWhatItStarted) {
  testing_support::TempDir dir;
  QElapsedTimer spent;
  spent.start();
  const store::backup::ProgramRun run = store::backup::runAndWait(
      QStringLiteral("/bin/sh"),
      {QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $! > child.pid; echo $$ > shell.pid; wait")},
      dir.path(), 300);
  EXPECT_LT(spent.elapsed(), 5000);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.timedOut);
  EXPECT_FALSE(run.ok());
  const qint64 child = pidIn(dir.path(QStringLiteral("child.pid")));
  ASSERT_GT(child, 0);
  EXPECT_TRUE(runEventsUntil([&] { return !alive(child); })) << "sleep " << child << " runs on";
}

TEST(ProgramJobTest, OutcomesOfAProgramWithinItsLimit) {
  testing_support::TempDir dir;
  const struct {
    const char* script;
    bool ok;
    int exitCode;
  } cases[] = {{"exit 0", true, 0}, {"exit 3", false, 3}, {"kill -9 $$", false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const auto run = store::backup::runAndWait(QStringLiteral("/bin/sh"),
                                               {QStringLiteral("-c"), QString::fromLatin1(c.script)}, dir.path(), 5000);
    EXPECT_EQ(run.ok(), c.ok);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_FALSE(run.timedOut);
  }
  const auto missing = store::backup::runAndWait(dir.path(QStringLiteral("nie-ma")), {}, dir.path(), 5000);
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.ok());
}

class BackgroundBackupTest : public shell_testing::StationTest {
 protected:
  S& settings() { return dm_->settings(); }
  int events(int code) {
    return dm_->database().scalar(QStringLiteral("SELECT COUNT(*) FROM \"ev_prog\" WHERE \"ev\" = ?"), {code}).toInt();
  }
  // An outside program that writes its process number and never ends.
  void hangingProgram() {
    settings().setText(S::BackupProgram, script(QStringLiteral("kopia.sh"), "echo $$ > \"$1/kopia.pid\"\nsleep 3600\n"));
    settings().setText(S::BackupParams, QStringLiteral("<&KATALOG_PROGRAM>"));
  }

  shell::WindowRegistry windows_;
};

// The daily copy's program hangs: the tick goes on at once, the monitor
// opens at the next tick, the end of the session closes the station, the
// program is ended with it and the mode written is the daily one again.
TEST_F(BackgroundBackupTest, AHangingDailyCopyHoldsNothingAndEndsWithTheProgram) {
  settings().setNumber(S::BackupMode, 3);
  settings().setNumber(S::BackupHour, 8);
  settings().setNumber(S::BackupMinute, 0);
  settings().setText(S::BackupDir, dir_.path(QStringLiteral("kopie")));
  hangingProgram();
  session_.level = shell::kOperator;
  int monitorOpened = 0;
  windows_.add(shell::Window::Monitor, [&](QWidget*, int) { ++monitorOpened; });
  dm_->Tab_logger->append();
  dm_->Tab_logger->setValue(QStringLiteral("NazwaSterow"), QStringLiteral("Komora 1"));
  dm_->Tab_logger->post();

  shell::TMainForm form(session_, windows_);
  form.showForLevel();
  form.TimerMainWolnyTimer();
  EXPECT_TRUE(session_.backupRunning);
  EXPECT_EQ(settings().number(S::BackupMode), 0);
  const QString pidFile = inStartup(QStringLiteral("kopia.pid"));
  ASSERT_TRUE(runEventsUntil([&] { return pidIn(pidFile) > 0; }));
  const qint64 program = pidIn(pidFile);

  settings().setNumber(S::OpenMonitorAtNextTick, 1);
  form.TimerMainWolnyTimer();
  QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
  EXPECT_EQ(monitorOpened, 1);

  session_.endOfSession = true;
  form.TimerMainWolnyTimer();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(session_.backupRunning);
  EXPECT_TRUE(runEventsUntil([&] { return !alive(program); })) << "the backup program runs on";
  StationSettings written;
  ASSERT_TRUE(written.load(inStartup(QString::fromLatin1(StationSettings::kFileName))).ok());
  EXPECT_EQ(written.number(S::BackupMode), 3);
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << qPrintable(dialogs_.texts().join('\n'));
}

TEST_F(BackgroundBackupTest, TheDailyCopysProgramIsEndedAtTheLimitOfTheIniFile) {
  settings().setNumber(S::BackupMode, 3);
  settings().setNumber(S::BackupHour, 8);
  settings().setNumber(S::BackupMinute, 0);
  hangingProgram();
  QSettings(inStartup(QStringLiteral("wkwz.ini")), QSettings::IniFormat)
      .setValue(QStringLiteral("Kopia/LimitProgramuSek"), 0.2);
  EXPECT_EQ(shell::BackupRun::programLimitMs(session_), 200);
  shell::TMainForm form(session_, windows_);
  form.TimerMainWolnyTimer();
  ASSERT_TRUE(session_.backupRunning);
  ASSERT_TRUE(runEventsUntil([&] { return !session_.backupRunning; }, 5000));
  EXPECT_FALSE(alive(pidIn(inStartup(QStringLiteral("kopia.pid")))));
  EXPECT_EQ(settings().number(S::BackupMode), 3);
  EXPECT_EQ(events(shell::TMainForm::kEventBackupFailed), 1);
  ASSERT_EQ(dialogs_.shown().size(), 1);
  EXPECT_EQ(dialogs_.shown().first().text, shell::backupFailedText());
  EXPECT_TRUE(dialogs_.shown().first().notice);
}

// Started by the desktop session, a start-up copy of mode 1 asks nobody and
// is made beside the rest of the start.
TEST_F(BackgroundBackupTest, AnUnattendedStartCopiesWithoutAQuestionInTheBackground) {
  session_.arguments = {QStringLiteral("/AUTOSTART")};
  settings().setNumber(S::BackupMode, 1);
  const QString backup = dir_.path(QStringLiteral("kopie"));
  QDir().mkpath(backup);
  settings().setText(S::BackupDir, backup);
  shell::TMainForm form(session_, windows_);
  shell::StartupBackup(session_, &form);
  EXPECT_TRUE(session_.backupRunning);
  ASSERT_TRUE(runEventsUntil([&] { return !session_.backupRunning; }, 10000));
  EXPECT_TRUE(QFileInfo(QDir(backup).filePath(QStringLiteral("20261213"))).isDir());
  EXPECT_EQ(events(shell::TMainForm::kEventBackupMade), 1);
  EXPECT_EQ(settings().number(S::BackupMode), 1);
  // No question; the missing "arch_set.dat" is told and logged.
  EXPECT_EQ(dialogs_.texts(), QStringList{shell::archiveSettingsMissingText()});
  EXPECT_EQ(events(shell::kEventArchiveSettingsMissing), 1);
}

}  // namespace
