// The archive period chooser and the main window over an archived period:
// the folders listed with their dates, the database switched to the
// archive's and back, and what the window hides meanwhile.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "common/archivedefaults.h"
#include "common/archivesettings.h"
#include "shell/session.h"
#include "shell/tform_archiw_wybierz.h"
#include "shell/tmainform.h"
#include "shell/windowregistry.h"
#include "store/backup/snapshot.h"
#include "tests/link/qtprint.h"
#include "tests/store/storefixture.h"

namespace {

using shell::TForm_Archiw_wybierz;

TEST(ArchivePeriods, FolderNamesGiveTheirDates) {
  // The two yymmdd dates after the prefix become dd.mm.yyyy; 99 maps to 1999 and 00 to 2000. A "
  // (2)" suffix is ignored, and a name without the dates gives an empty text.
  EXPECT_EQ(TForm_Archiw_wybierz::periodText(QStringLiteral("brevaldm991231_000630")),
            QStringLiteral(" 31.12.1999 .. 30.06.2000 "));
  EXPECT_EQ(TForm_Archiw_wybierz::periodText(QStringLiteral("brevaldm230601_240430 (2)")),
            QStringLiteral(" 01.06.2023 .. 30.04.2024 "));
  EXPECT_TRUE(TForm_Archiw_wybierz::periodText(QStringLiteral("brevaldm_stare")).isEmpty());
}

class ArchivePeriodTest : public store_testing::ModuleTest {
 protected:
  // The session starts in the temporary folder at administrator level. Archive settings pointing
  // at ARCH are saved to arch_set.dat, and the ARCH folder is created.
  ArchivePeriodTest() {
    session_.startupDirectory = dir_.path();
    session_.level = shell::kAdministrator;
    session_.dataModule = &open();
    ArchiveSettings s = defaultArchiveSettings(dir_.path(), dataDir());
    s.archiveDir = dir_.path(QStringLiteral("ARCH"));
    EXPECT_TRUE(s.save(dir_.path(QStringLiteral("arch_set.dat"))));
    QDir().mkpath(s.archiveDir);
  }

  // An archive of the database as it is now.
  void archiveNow(const QString& folder) {
    // Each archive is laid out as ARCH/<folder>/DANE/kwz.sqlite, the layout openPeriod expects.
    const QString target = dir_.path(QStringLiteral("ARCH/") + folder + QStringLiteral("/DANE"));
    QDir().mkpath(target);
    // The database is closed while the snapshot is taken, then reopened so the test keeps working
    // on it.
    dm().CloseDatabase();
    ASSERT_TRUE(store::backup::snapshotDatabase(dataDir(), target + QStringLiteral("/kwz.sqlite")));
    dm().OpenDatabase();
  }

  bool shown(const shell::TMainForm& f, const char* name) {
    // The widget must exist, since the findChild result is dereferenced. isHidden reads the
    // widget's own flag, which works even though the window is never shown.
    return !f.findChild<QWidget*>(QString::fromLatin1(name))->isHidden();
  }

  shell::Session session_;
  shell::WindowRegistry windows_;
};

TEST_F(ArchivePeriodTest, TheChooserListsArchivesThenTheCurrentPeriodAndWarnsWhenThereAreNone) {
  // With no archive folders, fill warns once and lists only the current-period entry.
  TForm_Archiw_wybierz empty(dir_.path(QStringLiteral("ARCH")));
  empty.fill();
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Brak zbiorów archiwum w podanym katalogu !")});
  ASSERT_EQ(empty.periods().size(), 1);
  EXPECT_EQ(empty.periods().first().text, QStringLiteral(" Aktualny okres "));

  QDir().mkpath(dir_.path(QStringLiteral("ARCH/brevaldm991231_000630")));
  // A folder ending in ".part" is skipped, so the list holds one archive and the current period.
  QDir().mkpath(dir_.path(QStringLiteral("ARCH/brevaldm000701_001231.part")));  // still being made
  TForm_Archiw_wybierz chooser(dir_.path(QStringLiteral("ARCH")));
  chooser.fill();
  ASSERT_EQ(chooser.periods().size(), 2);
  EXPECT_EQ(chooser.periods()[0].text, QStringLiteral(" 31.12.1999 .. 30.06.2000 "));
  // Opening stays disabled until a period is chosen.
  EXPECT_FALSE(chooser.openEnabled());
  chooser.choose(0);
  EXPECT_TRUE(chooser.openEnabled());
  EXPECT_EQ(chooser.chosen()->folder, QStringLiteral("brevaldm991231_000630"));
}

TEST_F(ArchivePeriodTest, AnArchivedPeriodShowsItsProcessesAndHidesWhatWouldTouchTheStation) {
  const int controller = addController(QStringLiteral("Komora 1"));
  addProcess(controller, at(2023, 1, 10, 8));
  addProcess(controller, at(2023, 2, 10, 8));
  // The archive holds only the first two processes; the third is added to the station's database
  // afterwards.
  archiveNow(QStringLiteral("brevaldm230110_230228"));
  addProcess(controller, at(2024, 3, 1, 8));
  ASSERT_EQ(dm().Tab_procmain->recordCount(), 3);

  shell::TMainForm::registerArchivePeriod(windows_);
  shell::TMainForm f(session_, windows_);
  f.showForLevel();
  // choosePeriod is replaced, so no dialog opens and the first archive in the folder is picked.
  f.choosePeriod = [](QWidget*, const QString& archiveDir) {
    const auto periods = TForm_Archiw_wybierz::periodsIn(archiveDir);
    return std::optional<TForm_Archiw_wybierz::Period>(periods.first());
  };
  f.archiveClicked();
  EXPECT_EQ(f.periodShown(), QStringLiteral(" 10.01.2023 .. 28.02.2023 "));
  EXPECT_EQ(dm().Tab_procmain->recordCount(), 2);
  // These buttons and labels belong to station work, such as adding process names, monitoring and
  // reading. They must be hidden while an archive is open.
  for (const char* name : {"SB_Dopisz_Naz_Pro", "L_nazwy", "sb_monitor", "L_monitor", "sb_odczyt", "L_odczyt"})
    EXPECT_FALSE(shown(f, name)) << name;
  EXPECT_TRUE(shown(f, "sb_Procesy"));
  EXPECT_FALSE(f.findChild<QMenu*>(QStringLiteral("menu_Sterowniki"))->menuAction()->isEnabled());
  EXPECT_FALSE(f.findChild<QAction*>(QStringLiteral("act_Parametry"))->isEnabled());
  EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("StatusBar1_Okres"))->text(),
            QStringLiteral("OKRES:  10.01.2023 .. 28.02.2023 "));

  // The current-period text with an empty folder switches back to the station's database and
  // restores the hidden controls.
  ASSERT_TRUE(f.openPeriod({TForm_Archiw_wybierz::currentPeriodText(), {}}));
  EXPECT_EQ(dm().Tab_procmain->recordCount(), 3);
  for (const char* name : {"SB_Dopisz_Naz_Pro", "L_nazwy", "sb_monitor", "L_monitor", "sb_odczyt", "L_odczyt"})
    EXPECT_TRUE(shown(f, name)) << name;
  EXPECT_TRUE(f.findChild<QAction*>(QStringLiteral("act_Parametry"))->isEnabled());
  EXPECT_TRUE(f.findChild<QLabel*>(QStringLiteral("StatusBar1_Okres"))->text().isEmpty());

  // A folder without its database is refused; the station's stays open.
  QDir().mkpath(dir_.path(QStringLiteral("ARCH/brevaldm240101_240131/DANE")));
  // The folder has DANE but no kwz.sqlite, so openPeriod fails. The station's three processes
  // stay, and no period is shown.
  EXPECT_FALSE(f.openPeriod({QStringLiteral(" 01.01.2024 .. 31.01.2024 "), QStringLiteral("brevaldm240101_240131")}));
  EXPECT_EQ(dm().Tab_procmain->recordCount(), 3);
  EXPECT_TRUE(f.periodShown().isEmpty());
}

}  // namespace
