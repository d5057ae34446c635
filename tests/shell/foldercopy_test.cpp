// The folder copy of the start-up and data folders, night after night:
// wherever the backup folder lies, a day's copy never holds the copies
// made before it, and a copy that did not finish never counts as made.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include "store/backup/foldercopy.h"
#include "store/backup/workfolder.h"
#include "store/engine/database.h"
#include "tests/link/qtprint.h"
#include "tests/support/testdirs.h"

namespace {

using store::backup::copyProgramAndData;
using store::backup::CopyResult;
using store::backup::FolderCopy;
using store::backup::hasCopyOfDay;

const QString kDay1 = QStringLiteral("20261213");
const QString kDay2 = QStringLiteral("20261214");

// Every file below `dir`, relative to it, sorted; links are not followed.
QStringList filesBelow(const QString& dir) {
  QStringList out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out.append(QDir(dir).relativeFilePath(it.next()));
  out.sort();
  return out;
}

QStringList entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The entries of the backup folder named like copies: what the station
// made there, and what an outside program left.
QStringList copiesIn(const QString& dir) {
  static const QRegularExpression dated(QStringLiteral("^\\d{8}"));
  return entries(dir).filter(dated);
}

// A station in `root`: the start-up folder with the program's files, the
// data folder with its database and a note, the backup folder holding an
// archive an outside program once made there.
struct Station {
  Station(const QString& root, const char* startup, const char* data, const char* backup)
      : startupDir(QDir(root).filePath(QString::fromLatin1(startup))),
        dataDir(QDir(root).filePath(QString::fromLatin1(data))),
        backupDir(QDir(root).filePath(QString::fromLatin1(backup))) {
    QDir().mkpath(startupDir + QStringLiteral("/raporty"));
    QDir().mkpath(dataDir);
    QDir().mkpath(backupDir);
    testing_support::writeFile(QDir(startupDir).filePath(QStringLiteral("wkwz.ini")), "[Porty]\n");
    testing_support::writeFile(QDir(startupDir).filePath(QStringLiteral("raporty/r1.txt")), "raport");
    testing_support::writeFile(QDir(dataDir).filePath(QStringLiteral("notatka.txt")), "dane");
    testing_support::writeFile(QDir(backupDir).filePath(QStringLiteral("20261201.tar.gz")), "stare archiwum");
    store::Database db(dataDir);
    db.exec(QStringLiteral("CREATE TABLE pomiary(nr INTEGER PRIMARY KEY, wartosc TEXT)"));
    db.exec(QStringLiteral("INSERT INTO pomiary(wartosc) VALUES('a')"));
    db.closeConnection();
  }

  CopyResult copy(const QString& date) const {
    FolderCopy job;
    job.startupDir = startupDir;
    job.dataDir = dataDir;
    job.backupDir = backupDir;
    job.date = date;
    return copyProgramAndData(job);
  }

  QString startupDir, dataDir, backupDir;
};

TEST(FolderCopy, ADaysCopyNeverHoldsEarlierCopiesWhereverTheBackupFolderLies) {
  struct Layout {
    const char* name;
    const char* startup;
    const char* data;
    const char* backup;
    const char* dataInCopy;  // where the data folder's files are in a copy
  };
  const Layout layouts[] = {
      {"backup folder = start-up folder", "KWZ", "KWZ/DANE", "KWZ", "KWZ/DANE"},
      {"backup folder inside the start-up folder", "KWZ", "KWZ/DANE", "KWZ/KOPIE", "KWZ/DANE"},
      {"backup folder inside the data folder, which is inside the start-up folder", "KWZ", "KWZ/DANE", "KWZ/DANE/KOPIE",
       "KWZ/DANE"},
      {"backup folder inside the data folder, which lies apart", "KWZ", "DANE", "DANE/KOPIE", "DANE"},
      {"backup folder = data folder, inside the start-up folder", "KWZ", "KWZ/DANE", "KWZ/DANE", "KWZ/DANE"},
      {"backup folder = data folder, apart", "KWZ", "DANE", "DANE", "DANE"},
      {"data folder inside the backup folder", "KWZ", "KOPIE/DANE", "KOPIE", "DANE"},
      {"data folder inside a backup folder inside the start-up folder", "KWZ", "KWZ/KOPIE/DANE", "KWZ/KOPIE", "DANE"},
      {"start-up folder inside the backup folder", "KOPIE/KWZ", "KOPIE/KWZ/DANE", "KOPIE", "KWZ/DANE"},
      {"backup folder elsewhere", "KWZ", "KWZ/DANE", "KOPIE", "KWZ/DANE"},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    testing_support::TempDir root;
    const Station station(root.path(), l.startup, l.data, l.backup);
    const QString data = QString::fromLatin1(l.dataInCopy);
    QStringList expected{QStringLiteral("KWZ/raporty/r1.txt"), QStringLiteral("KWZ/wkwz.ini"),
                         data + QStringLiteral("/kwz.sqlite"), data + QStringLiteral("/notatka.txt")};
    expected.sort();

    for (const QString& day : {kDay1, kDay2}) {
      SCOPED_TRACE(day.toStdString());
      const CopyResult result = station.copy(day);
      ASSERT_TRUE(result.ok) << result.errors.join(QLatin1Char('|')).toStdString();
      EXPECT_EQ(QFileInfo(result.target).canonicalFilePath(),
                QFileInfo(QDir(station.backupDir).filePath(day)).canonicalFilePath());
      EXPECT_EQ(filesBelow(QDir(station.backupDir).filePath(day)), expected);
    }
    EXPECT_EQ(copiesIn(station.backupDir), (QStringList{QStringLiteral("20261201.tar.gz"), kDay1, kDay2}));
    EXPECT_TRUE(hasCopyOfDay(station.backupDir, kDay2));
  }
}

TEST(FolderCopy, ACopyThatFailedLeavesNothingThatCountsAndIsMadeAgain) {
  testing_support::TempDir root;
  const Station station(root.path(), "KWZ", "KWZ/DANE", "KOPIE");
  // The database cannot be read: every file is copied, the copy is not whole.
  const QString live = QDir(station.dataDir).filePath(QString::fromLatin1(store::Database::kFileName));
  ASSERT_TRUE(QFile::rename(live, live + QStringLiteral(".gdzie-indziej")));

  const CopyResult failed = station.copy(kDay1);
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.errors.isEmpty());
  EXPECT_TRUE(failed.target.isEmpty());
  EXPECT_EQ(entries(station.backupDir), QStringList{QStringLiteral("20261201.tar.gz")});
  EXPECT_FALSE(hasCopyOfDay(station.backupDir, kDay1));

  // The next start, the database back: the day's copy under its own name.
  ASSERT_TRUE(QFile::rename(live + QStringLiteral(".gdzie-indziej"), live));
  const CopyResult again = station.copy(kDay1);
  ASSERT_TRUE(again.ok) << again.errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(entries(station.backupDir), (QStringList{QStringLiteral("20261201.tar.gz"), kDay1}));
  EXPECT_TRUE(QFileInfo::exists(QDir(station.backupDir).filePath(kDay1 + QStringLiteral("/KWZ/DANE/kwz.sqlite"))));
  EXPECT_TRUE(hasCopyOfDay(station.backupDir, kDay1));
}

TEST(FolderCopy, WhatACopyCutOffLeftIsRemovedButACopyUnderWayIsLeftAlone) {
  testing_support::TempDir root;
  const Station station(root.path(), "KWZ", "KWZ/DANE", "KOPIE");
  // The power went while yesterday's copy was made, and another program
  // makes a copy into the same folder right now.
  const QString cut = QDir(station.backupDir).filePath(QStringLiteral("20261212.part"));
  const QString underWay = QDir(station.backupDir).filePath(kDay1 + QStringLiteral(".part"));
  for (const QString& folder : {cut, underWay}) {
    QDir().mkpath(folder + QStringLiteral("/KWZ"));
    testing_support::writeFile(folder + QStringLiteral("/KWZ/wkwz.ini"), "[Porty]\n");
  }
  const int held = ::open(QFile::encodeName(underWay).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(hasCopyOfDay(station.backupDir, QStringLiteral("20261212")));
  EXPECT_FALSE(hasCopyOfDay(station.backupDir, kDay1));

  const CopyResult result = station.copy(kDay1);
  ::close(held);
  ASSERT_TRUE(result.ok) << result.errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(entries(station.backupDir),
            (QStringList{QStringLiteral("20261201.tar.gz"), kDay1, kDay1 + QStringLiteral(".part")}));
  EXPECT_EQ(filesBelow(underWay), QStringList{QStringLiteral("KWZ/wkwz.ini")});
}

TEST(FolderCopy, NamesThatAreCopiesInABackupFolder) {
  for (const char* name : {"20261213", "20261213 (2)", "20261213 (12)", "20261213.zip", "20261213.tar.gz",
                           "20261213.part", "20261213.part (3)"})
    EXPECT_TRUE(store::backup::isCopyName(QString::fromLatin1(name))) << name;
  for (const char* name : {"2026121", "2026121a", "20261213-stara", "20261213 (x)", "20261213 (2", "20261213 ()",
                           "raporty", "wkwz.ini", "kopia 20261213", ""})
    EXPECT_FALSE(store::backup::isCopyName(QString::fromLatin1(name))) << name;
}

}  // namespace
