#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <random>

#include "tests/archiver/plant.h"
#include "tests/support/testdirs.h"

namespace {

using archiver_testing::Content;
using archiver_testing::contentOf;

DateTime day(int y, int m, int d) { return DateTime::fromParts(y, m, d).value(); }

// The station and its archives together: every process and every sample
// of the plant once, each sample beside its process.
void expectWhole(const archiver_testing::Plant& plant, const Content& original, bool allowDoubles) {
  QList<Content> places{contentOf(plant.dataDir())};
  for (const QString& a : archiver_testing::archivesIn(plant.archiveDir()))
    places.append(contentOf(a + QStringLiteral("/DANE")));
  QHash<qint64, int> processSeen, sampleSeen;
  for (const Content& c : places) {
    for (qint64 p : c.processes) ++processSeen[p];
    for (auto it = c.samples.begin(); it != c.samples.end(); ++it) {
      ++sampleSeen[it.key()];
      if (!allowDoubles) {
        EXPECT_TRUE(c.processes.contains(it.value())) << "sample " << it.key() << " without process";
      }
    }
  }
  for (qint64 p : original.processes) {
    EXPECT_GE(processSeen.value(p), 1) << "process " << p << " lost";
    if (!allowDoubles) {
      EXPECT_EQ(processSeen.value(p), 1) << "process " << p;
    }
  }
  for (auto it = original.samples.begin(); it != original.samples.end(); ++it) {
    EXPECT_GE(sampleSeen.value(it.key()), 1) << "sample " << it.key() << " lost";
    if (!allowDoubles) {
      EXPECT_EQ(sampleSeen.value(it.key()), 1) << "sample " << it.key();
    }
  }
  EXPECT_EQ(processSeen.size(), original.processes.size());
}

// Runs the child; kills it (SIGKILL) once it has told `killAfter` progress
// messages and a little more time has passed, or lets it finish when
// `killAfter` is negative. The messages it told.
int runChild(const archiver_testing::Plant& plant, int killAfter, int extraMs, int* exitCode) {
  QProcess child;
  child.start(testing_support::binary(QStringLiteral("tests/archiver/archive_child")),
              {plant.settingsPath(), QStringLiteral("2024-06-20")});
  EXPECT_TRUE(child.waitForStarted(5000));
  int lines = 0;
  while (child.state() != QProcess::NotRunning) {
    child.waitForReadyRead(50);
    while (child.canReadLine()) {
      child.readLine();
      ++lines;
    }
    if (killAfter >= 0 && lines >= killAfter) {
      if (extraMs > 0) child.waitForFinished(extraMs);
      child.kill();
      break;
    }
  }
  child.waitForFinished(10000);
  while (child.canReadLine()) {
    child.readLine();
    ++lines;
  }
  *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  return lines;
}

TEST(ArchiveKilled, NoProcessIsLostOrDoubledAndTheNextRunCompletes) {
  testing_support::TempDir dir;
  const archiver_testing::Plant model =
      archiver_testing::makePlant(dir.path(QStringLiteral("wzor")), day(2023, 6, 1), 365, 2, 12);
  ArchiveSettings settings = model.settings();
  settings.daysToKeep = 30;

  // How many messages a whole run tells, to spread the kills over them.
  int total = 0;
  {
    archiver_testing::Plant p{dir.path(QStringLiteral("cala"))};
    testing_support::copyFiles(model.root, p.root);
    ArchiveSettings s = settings;
    s.programDir = p.root;
    s.databaseDir = p.dataDir();
    s.archiveDir = p.archiveDir();
    ASSERT_TRUE(s.save(p.settingsPath()));
    int code = 0;
    total = runChild(p, -1, 0, &code);
    ASSERT_EQ(code, 0);
    ASSERT_GT(total, 5);
  }
  const Content original = contentOf(model.dataDir());

  std::mt19937 random(20240620);
  int cutOff = 0;      // runs the kill stopped before their end
  int trimCutOff = 0;  // ... with a finished archive, before the trimming ended
  for (int round = 0; round < 8; ++round) {
    archiver_testing::Plant p{dir.path(QStringLiteral("runda%1").arg(round))};
    testing_support::copyFiles(model.root, p.root);
    QDir().mkpath(p.archiveDir());
    ArchiveSettings s = settings;
    s.programDir = p.root;
    s.databaseDir = p.dataDir();
    s.archiveDir = p.archiveDir();
    ASSERT_TRUE(s.save(p.settingsPath()));
    // One kill in each eighth of the run, at a random message of it, a
    // random moment after it.
    const int killAfter = std::uniform_int_distribution<int>(round * total / 8, (round + 1) * total / 8)(random);
    const int extraMs = std::uniform_int_distribution<int>(0, 20)(random);
    SCOPED_TRACE(testing::Message() << "killed after " << killAfter << " messages + " << extraMs << " ms");
    int code = 0;
    runChild(p, killAfter, extraMs, &code);
    if (code == -1) ++cutOff;
    if (QFileInfo::exists(p.dataDir() + QStringLiteral("/arch_run.pending"))) ++trimCutOff;
    expectWhole(p, original, true);  // an archive whose trimming was cut off doubles until the next run

    runChild(p, -1, 0, &code);
    EXPECT_EQ(code, 0);
    expectWhole(p, original, false);
    const Content kept = contentOf(p.dataDir());
    for (auto it = kept.processDates.begin(); it != kept.processDates.end(); ++it)
      EXPECT_GE(it.value(), QStringLiteral("2024-05-01"));
    EXPECT_FALSE(QFileInfo::exists(p.dataDir() + QStringLiteral("/arch_run.pending")));
  }
  EXPECT_GE(cutOff, 5) << "the kills should land inside the runs";
  EXPECT_GE(trimCutOff, 1) << "some kills should land in the trimming";
}

}  // namespace
