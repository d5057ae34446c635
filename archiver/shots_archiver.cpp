/*
 * Drives the archiver's window and the shell's period windows through a set of states, handing
 * each to `shoot` under a file-like name. A separate settings file is written under "arc_kwz",
 * built from defaults plus the station's archive directory. The window is then shown once in
 * Settings mode for its pages and the conditions editor, and once in Run mode, fed posted progress
 * messages with no thread behind them. Finally the station database is closed, snapshotted into
 * two archive folders and reopened, so the period chooser and the main window have periods to
 * show.
 */
#include "archiver/shots_archiver.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include "archiver/tform1.h"
#include "common/archivedefaults.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "shell/session.h"
#include "shell/tform_archiw_wybierz.h"
#include "shell/tmainform.h"
#include "store/backup/snapshot.h"
#include "store/module/datamodule1.h"

namespace archiver::shots {

void pictureArchiver(shell::Session& session, shell::WindowRegistry& windows,
                     const std::function<void(QWidget*, QString)>& shoot) {
  store::TDataModule1* dm = session.dataModule;
  // Without an open data module there is no database to picture, and nothing is shot.
  if (!dm) return;
  const QString dataDir = dm->database().directory();
  ArchiveSettings station;
  station.load(session.filePath(QString::fromLatin1(archfile::kFileName)));
  // The station's archive directory is reused; when it is blank, "archiwum" under the session's
  // directory is used instead.
  const QString archiveDir =
      station.archiveDir.isEmpty() ? session.filePath(QStringLiteral("archiwum")) : station.archiveDir;

  // The archiver's own settings file, so the station's stays as it is.
  const QString own = session.filePath(QStringLiteral("arc_kwz"));
  QDir().mkpath(own);
  const QString settingsPath = QDir(own).filePath(QString::fromLatin1(archfile::kFileName));
  ArchiveSettings s = defaultArchiveSettings(session.startupDirectory, dataDir);
  s.archiveDir = archiveDir;
  // An entry with a DB suffix, so the files page shows the drive icon next to it.
  s.files.append(QStringLiteral("DANE\\pro_main.DB"));
  s.save(settingsPath);
  {
    TForm1 window(TForm1::Mode::Settings, settingsPath);
    window.show();
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    const QStringList names{QStringLiteral("arc_kwz-1-ustawienia"), QStringLiteral("arc_kwz-2-kopiowane-pliki"),
                            QStringLiteral("arc_kwz-3-przenoszone-rekordy")};
    // Only the first three tabs are shot, and nothing at all if the tab widget cannot be found by
    // name.
    for (int i = 0; i < names.size() && pages; ++i) {
      pages->setCurrentIndex(i);
      QApplication::processEvents();
      shoot(&window, names[i]);
    }
    // openConditions works only with exactly one table selected; the first table is selected for
    // it.
    window.selectTables({0});
    window.openConditions();
    window.selectConditionRow(0);
    QApplication::processEvents();
    shoot(&window, QStringLiteral("arc_kwz-4-warunki"));
    // Writes the grid back into the window's own settings_ only; the settings file is not saved.
    window.backFromConditions();
  }
  {
    // A run as it shows after the copies, in the middle of the check of
    // the archive.
    TForm1 window(TForm1::Mode::Run, settingsPath);
    window.show();
    window.prepareRunPage();
    // TForm1::event handles these: steps 1 and 2 get checked, and Progress 3,1 sets the step gauge
    // to 1 of 0-3.
    for (int step = 1; step <= 2; ++step) postMessage(&window, msg::ArchiveStep, step);
    postMessage(&window, msg::Progress, 3, 1);
    QApplication::processEvents();
    shoot(&window, QStringLiteral("arc_kwz-5-archiwizacja"));
  }

  // Two archived periods of the station's database.
  const QStringList folders{QStringLiteral("brevaldm230101_230630"), QStringLiteral("brevaldm230701_231231")};
  // The database is closed while it is copied and reopened after both snapshots.
  dm->CloseDatabase();
  for (const QString& f : folders) {
    const QString target = QDir(archiveDir).filePath(f + QStringLiteral("/DANE"));
    QDir().mkpath(target);
    store::backup::snapshotDatabase(dataDir, QDir(target).filePath(QString::fromLatin1(store::Database::kFileName)));
  }
  dm->OpenDatabase();
  {
    shell::TForm_Archiw_wybierz chooser(archiveDir);
    chooser.show();
    chooser.choose(1);
    QApplication::processEvents();
    shoot(&chooser, QStringLiteral("arc-6-wybor-okresu"));
  }
  {
    shell::TMainForm main(session, windows);
    main.showForLevel();
    const auto periods = shell::TForm_Archiw_wybierz::periodsIn(archiveDir);
    main.openPeriod(periods.first());
    main.show();
    QApplication::processEvents();
    shoot(&main, QStringLiteral("arc-7-okno-glowne-w-okresie"));
    main.openPeriod(periods.last());
    main.hide();
  }
}

}  // namespace archiver::shots
