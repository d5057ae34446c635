/*
 * Runs backup copies. RunBackup asks first unless told not to, drives a BackupRun, passes its part
 * and copying signals to a small progress window when no external program is named, and waits in a
 * local event loop for its ended signal, showing an error on failure. StartupBackup loads the
 * archive settings, then, for backup modes 1 and 2 with no copy of today yet, either hands the
 * order to the main window to run in the background or calls RunBackup.
 */
#include "shell/runbackup.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

#include "common/archivesettings.h"
#include "common/dialogs.h"
#include "common/stationsettings.h"
#include "shell/backuprun.h"
#include "shell/session.h"
#include "shell/shellwindows.h"
#include "shell/tmainform.h"
#include "store/backup/foldercopy.h"
#include "store/backup/macros.h"
#include "store/module/datamodule1.h"

namespace shell {

namespace {

// The small window that says what is being copied. Input to the other
// windows waits while the copy runs; painting goes on.
class CopyProgress {
 public:
  // A plain QWidget with the dialog flag and no modality; other windows are kept from input only
  // because events are pumped with ExcludeUserInputEvents.
  explicit CopyProgress(QWidget* owner) : window_(owner, Qt::Dialog) {
    window_.setWindowModality(Qt::NonModal);
    auto* layout = new QVBoxLayout(&window_);
    label_ = new QLabel(&window_);
    label_->setObjectName(QStringLiteral("L_KopiaPlik"));
    label_->setMinimumWidth(420);
    layout->addWidget(label_);
  }

  void part(store::backup::FolderCopy::Part part) {
    window_.setWindowTitle(part == store::backup::FolderCopy::Part::Program
                               ? QStringLiteral("Kopia bezpieczeństa ... KWZ - program")
                               : QStringLiteral("Kopia bezpieczeństa ... KWZ - dane"));
    window_.show();
    // Excluding user input lets the window paint while clicks and keys stay queued, so no other
    // action can start in the middle of the copy.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  void file(const QString& path) {
    label_->setText(path);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

 private:
  QWidget window_;
  QLabel* label_ = nullptr;
};

}  // namespace

QString backupFailedText() { return QStringLiteral("Wystąpił błąd przy tworzeniu kopii danych !"); }
QString backupQuestionText() { return QStringLiteral("Czy wykonać kopię danych ?"); }
QString archiveSettingsMissingText() { return QStringLiteral("Brak pliku ustawień Kopii bezpieczeństwa. "); }

QString backupDataDirectory(const Session& session) {
  if (!session.dataModule) return {};
  // The database directory is made absolute against the start-up directory by the backup library.
  return store::backup::absoluteDataDirectory(session.dataModule->database().directory(), session.startupDirectory);
}

bool RunBackup(Session& session, bool withoutQuestion, const QString& backupDirectory, const QString& parameters,
               QWidget* owner, const QString& externalProgram) {
  if (!withoutQuestion && !Dialogs::current().askYesNo(backupQuestionText())) return false;
  BackupRun run(session, {backupDirectory, parameters, externalProgram});
  std::optional<CopyProgress> progress;
  // With an external program no progress window is made, and both handlers below then do nothing.
  if (externalProgram.trimmed().isEmpty()) progress.emplace(owner);
  QObject::connect(&run, &BackupRun::part, &run, [&progress](store::backup::FolderCopy::Part p) {
    if (progress) progress->part(p);
  });
  QObject::connect(&run, &BackupRun::copying, &run, [&progress](const QString& file) {
    if (progress) progress->file(file);
  });
  bool ok = false;
  QEventLoop loop;
  // ok stays false unless ended reports success; the message argument is ignored.
  QObject::connect(&run, &BackupRun::ended, &loop, [&ok, &loop](bool succeeded, const QString&) {
    ok = succeeded;
    loop.quit();
  });
  run.start();
  // If start ended or failed at once, the loop is skipped and ok holds whatever ended reported
  // during start, else false.
  if (run.running()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // A declined question has already returned false without this error; a failed copy, or one that
  // never reported success, shows it.
  if (!ok) Dialogs::current().error(backupFailedText());
  return ok;
}

void StartupBackup(Session& session, QWidget* owner) {
  ArchiveSettingsMainPart archive;
  const QString archivePath = session.filePath(QString::fromLatin1(archfile::kFileName));
  QString error;
  // A load failure only warns; it does not stop the backup decision below, which reads the station
  // settings.
  if (!archive.load(archivePath, &error)) {
    // Started by the desktop session nobody may be there to read it: it is
    // kept in the event log as well.
    if (session.autostart() && session.dataModule) session.dataModule->LogEvent(kEventArchiveSettingsMissing, 0, 0);
    // A file that exists but cannot be read shows the loader's own error; a missing file shows the
    // fixed text.
    Dialogs::current().warning(QFileInfo::exists(archivePath) ? error : archiveSettingsMissingText());
  }
  if (!session.dataModule) return;
  const StationSettings& s = session.dataModule->settings();
  const int mode = s.number(StationSettings::BackupMode);
  // Only modes 1 and 2 copy at start; mode 2 becomes withoutQuestion below, so only mode 1 asks.
  if (mode != 1 && mode != 2) return;
  const QString backupDir = s.text(StationSettings::BackupDir);
  // At most one start-up copy a day: a copy already made under today's stamp in backupDir skips
  // it.
  if (store::backup::hasCopyOfDay(backupDir, store::backup::todayStamp())) return;
  const BackupOrder order{backupDir, s.text(StationSettings::BackupParams), s.text(StationSettings::BackupProgram)};
  // Started by the desktop session nobody is there to answer the question
  // of mode 1, nor to wait for the copy: it is made without one, in the
  // background, and the monitor opens meanwhile.
  if (auto* form = qobject_cast<TMainForm*>(owner); form && session.autostart()) {
    form->backupInBackground(order);
    return;
  }
  RunBackup(session, mode == 2, order.backupDir, order.parameters, owner, order.program);
}

}  // namespace shell
