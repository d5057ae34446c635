// wkwz starts the real arc_kwz with "/M" and reads its exit code: a run
// that went well says nothing, one that failed is told.
#include <gtest/gtest.h>

#include <QDir>

#include "common/dialogs.h"
#include "shell/archivelaunch.h"
#include "tests/archiver/plant.h"
#include "tests/support/testdirs.h"

namespace {

TEST(ArchiverLaunch, TheExitCodeTellsWkwzWhetherTheRunFailed) {
  testing_support::TempDir dir;
  ScriptedDialogs dialogs;
  ScopedDialogs use(&dialogs);
  // Processes up to a few days ago, so that today's run has some to move.
  const DateTime today = DateTime::fromQDate(QDate::currentDate());
  const archiver_testing::Plant plant =
      archiver_testing::makePlant(dir.path(QStringLiteral("stacja")), today.addDays(-100), 98, 2, 3);
  ArchiveSettings s = plant.settings();
  s.daysToKeep = 30;
  s.roundToMonth = false;
  ASSERT_TRUE(s.save(plant.settingsPath()));

  int closed = 0, opened = 0;
  shell::ArchiverLaunch launch;
  launch.program = testing_support::binary(QStringLiteral("app/arc_kwz"));
  launch.startupDirectory = plant.root;
  launch.closeDatabase = [&] { ++closed; };
  launch.openDatabase = [&] { ++opened; };
  EXPECT_TRUE(shell::launchArchiver(launch));
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(archiver_testing::archivesIn(plant.archiveDir()).size(), 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(opened, 1);

  // A condition naming no column: no archive, and wkwz says so.
  s.daysToKeep = 10;
  s.conditions.append(QStringLiteral("001BrakPola;1;=;AND;;;;;"));
  ASSERT_TRUE(s.save(plant.settingsPath()));
  EXPECT_FALSE(shell::launchArchiver(launch));
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Wystąpił błąd podczas pracy modułu archiwizacji !")});
  EXPECT_EQ(archiver_testing::archivesIn(plant.archiveDir()).size(), 1);
  EXPECT_EQ(opened, 2);
}

}  // namespace
