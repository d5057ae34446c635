#include "shell/runbackup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "common/archivesettings.h"
#include "common/dialogs.h"
#include "common/stationsettings.h"
#include "shell/session.h"
#include "shell/shellwindows.h"
#include "store/backup/externalprogram.h"
#include "store/backup/foldercopy.h"
#include "store/backup/macros.h"
#include "store/module/datamodule1.h"

namespace shell {

namespace {

// The small window that says what is being copied. Input to the other
// windows waits while the copy runs; painting goes on.
class CopyProgress {
 public:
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
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  void file(const QString& path) {
    // Every file would cost more in painting than in copying.
    if (++files_ % 32 != 0) return;
    label_->setText(path);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

 private:
  QWidget window_;
  QLabel* label_ = nullptr;
  int files_ = 0;
};

}  // namespace

QString backupFailedText() { return QStringLiteral("Wystąpił błąd przy tworzeniu kopii danych !"); }
QString backupQuestionText() { return QStringLiteral("Czy wykonać kopię danych ?"); }
QString archiveSettingsMissingText() { return QStringLiteral("Brak pliku ustawień Kopii bezpieczeństwa. "); }

QString backupDataDirectory(const Session& session) {
  if (!session.dataModule) return {};
  return store::backup::absoluteDataDirectory(session.dataModule->database().directory(), session.startupDirectory);
}

bool RunBackup(Session& session, bool withoutQuestion, const QString& backupDirectory, const QString& parameters,
               QWidget* owner, const QString& externalProgram) {
  if (!withoutQuestion && !Dialogs::current().askYesNo(backupQuestionText())) return false;
  const QString date = store::backup::todayStamp();
  const QString dataDir = backupDataDirectory(session);
  bool ok = false;
  const QString program = externalProgram.trimmed();
  if (program.isEmpty()) {
    CopyProgress progress(owner);
    store::backup::FolderCopy job;
    job.startupDir = session.startupDirectory;
    job.dataDir = dataDir;
    job.backupDir = backupDirectory;
    job.date = date;
    job.startingPart = [&progress](store::backup::FolderCopy::Part p) { progress.part(p); };
    job.copying = [&progress](const QString& file) { progress.file(file); };
    const store::backup::CopyResult result = store::backup::copyProgramAndData(job);
    for (const QString& e : result.errors) qWarning("backup copy: %s", qPrintable(e));
    ok = result.ok;
  } else {
    const store::backup::MacroValues values{date, session.startupDirectory, backupDirectory, dataDir};
    const store::backup::ProgramRun run = store::backup::runAndWait(
        program, store::backup::expandArguments(parameters, values), session.startupDirectory);
    if (!run.ok())
      qWarning("backup program %s: %s, exit code %d", qPrintable(program), qPrintable(run.error), run.exitCode);
    ok = run.ok();
  }
  if (!ok) Dialogs::current().error(backupFailedText());
  return ok;
}

void StartupBackup(Session& session, QWidget* owner) {
  ArchiveSettingsMainPart archive;
  const QString archivePath = session.filePath(QString::fromLatin1(archfile::kFileName));
  QString error;
  if (!archive.load(archivePath, &error))
    Dialogs::current().warning(QFileInfo::exists(archivePath) ? error : archiveSettingsMissingText());
  if (!session.dataModule) return;
  const StationSettings& s = session.dataModule->settings();
  const int mode = s.number(StationSettings::BackupMode);
  if (mode != 1 && mode != 2) return;
  const QString backupDir = s.text(StationSettings::BackupDir);
  if (store::backup::hasCopyOfDay(backupDir, store::backup::todayStamp())) return;
  RunBackup(session, mode == 2, backupDir, s.text(StationSettings::BackupParams), owner,
            s.text(StationSettings::BackupProgram));
}

}  // namespace shell
