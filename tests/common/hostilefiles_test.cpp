#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "common/archivesettings.h"
#include "common/clock.h"
#include "common/filewrite.h"
#include "common/stationsettings.h"
#include "common/stationstate.h"
#include "tests/fuzz/fifofeeder.h"
#include "tests/support/testdirs.h"

using testing_support::FifoFeeder;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Loads one of the station files from a path; false with the reason when it
// could not be used.
struct StationLoader {
  const char* name;
  int size;  // a good file's size
  std::function<bool(const QString& path, QString* error)> load;
};

const StationLoader kLoaders[] = {
    {"syscnf.dat", StationSettings::kSize,
     [](const QString& path, QString* error) {
       StationSettings s;
       const auto r = s.load(path);
       *error = r.message;
       return r.ok();
     }},
    {"setpro.dat", StationState::kSize,
     [](const QString& path, QString* error) { return StationState().load(path, error); }},
    {"arch_set.dat", archfile::kFixedSize + 12,
     [](const QString& path, QString* error) { return ArchiveSettings().load(path, error); }},
    {"arch_set.dat", archfile::kMainReadSize,
     [](const QString& path, QString* error) { return ArchiveSettingsMainPart().load(path, error); }},
};

}  // namespace

// A FIFO, a device or a directory put where a file is expected is refused
// before anything is read from it: a FIFO would otherwise block the reader
// until some writer came, /dev/zero would fill the memory.
TEST(HostileFiles, ReadAllTakesOnlyRegularFiles) {
  TempDir dir;
  FifoFeeder fifo(dir.path("fifo"), "abc");
  ASSERT_TRUE(fifo.made());
  for (const QString& path : {dir.path("fifo"), QStringLiteral("/dev/zero"), dir.path()}) {
    QByteArray bytes("untouched");
    QString error;
    EXPECT_EQ(files::readAll(path, &bytes, &error), files::ReadStatus::Failed) << path.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("nie jest zwykłym plikiem"))) << error.toStdString();
    EXPECT_EQ(bytes, "untouched");
  }
  QString error;
  QByteArray bytes;
  EXPECT_EQ(files::readAll(dir.path("none"), &bytes, &error), files::ReadStatus::Missing);
  EXPECT_EQ(error, QStringLiteral("Brak pliku %1").arg(dir.path("none")));
}

// The limit holds whatever the file's size claims: files under /proc say 0.
TEST(HostileFiles, ReadAllStopsAtTheLimit) {
  TempDir dir;
  writeFile(dir.path("ten"), "0123456789");
  QByteArray bytes;
  QString error;
  EXPECT_EQ(files::readAll(dir.path("ten"), &bytes, &error, 10), files::ReadStatus::Ok);
  EXPECT_EQ(bytes, "0123456789");
  bytes = "untouched";
  EXPECT_EQ(files::readAll(dir.path("ten"), &bytes, &error, 9), files::ReadStatus::Failed);
  EXPECT_EQ(error, QStringLiteral("Plik %1 jest za duży (10 bajtów, najwyżej 9)").arg(dir.path("ten")));
  EXPECT_EQ(bytes, "untouched");

  const QString status = QStringLiteral("/proc/self/status");
  ASSERT_EQ(QFileInfo(status).size(), 0);
  EXPECT_EQ(files::readAll(status, &bytes, &error, 16), files::ReadStatus::Failed);
  EXPECT_EQ(bytes, "untouched");
  EXPECT_EQ(files::readAll(status, &bytes, &error), files::ReadStatus::Ok);
  EXPECT_TRUE(bytes.startsWith("Name:"));
}

TEST(HostileFiles, StationFilesRefuseAFifoAndAnOversizedFile) {
  for (const auto& loader : kLoaders) {
    SCOPED_TRACE(loader.name);
    TempDir dir;
    const QString path = dir.path(QLatin1String(loader.name));
    {
      // The FIFO would give a well-sized file, were it read.
      FifoFeeder fifo(path, QByteArray(loader.size, '\0'));
      ASSERT_TRUE(fifo.made());
      QString error;
      EXPECT_FALSE(loader.load(path, &error));
      EXPECT_EQ(error, QStringLiteral("%1 nie jest zwykłym plikiem").arg(path));
    }
    writeFile(path, QByteArray(8 * 1024 * 1024, '\0'));
    QString error;
    EXPECT_FALSE(loader.load(path, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Plik %1 jest za duży").arg(path))) << error.toStdString();
  }
}

// A FIFO found under the station file's name is moved aside, never copied:
// a copy would wait for a writer for ever.
TEST(HostileFiles, StationSettingsSaveMovesAFifoAside) {
  TempDir dir;
  TestClock clock(DateTime::fromParts(2026, 3, 1, 10, 20, 30).value());
  ScopedClock scoped(&clock);
  const QString path = dir.path(QStringLiteral("syscnf.dat"));
  FifoFeeder fifo(path, QByteArray(StationSettings::kSize, '\0'));
  ASSERT_TRUE(fifo.made());
  StationSettings s;
  EXPECT_EQ(s.load(path).status, StationSettings::LoadStatus::Unreadable);
  QString error;
  ASSERT_TRUE(s.save(path, &error)) << error.toStdString();
  EXPECT_TRUE(QFileInfo(path).isFile());
  EXPECT_EQ(QFileInfo(path).size(), StationSettings::kSize);
  const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("syscnf.dat.bad-*")}, QDir::System);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_FALSE(QFileInfo(dir.path(aside[0])).isFile());  // still the FIFO
}

// Every station file reads the same from its bytes as from its path.
TEST(HostileFiles, StationFilesLoadFromBytesAsFromTheFile) {
  TempDir dir;
  QByteArray settingsBytes(StationSettings::kSize, '\0');
  settingsBytes.replace(StationSettings::BackupDir, 5, "\x04/srv");
  settingsBytes[StationSettings::BackupHour] = 7;
  writeFile(dir.path("syscnf.dat"), settingsBytes);
  StationSettings fromFile, fromBytes;
  ASSERT_TRUE(fromFile.load(dir.path("syscnf.dat")).ok());
  ASSERT_TRUE(fromBytes.loadFromBytes(settingsBytes, QStringLiteral("syscnf.dat")).ok());
  EXPECT_EQ(fromBytes.bytes(), fromFile.bytes());
  EXPECT_EQ(fromBytes.text(StationSettings::BackupDir), QStringLiteral("/srv"));
  const auto shortOne = fromBytes.loadFromBytes(settingsBytes.left(100), QStringLiteral("syscnf.dat"));
  EXPECT_EQ(shortOne.status, StationSettings::LoadStatus::WrongSize);
  EXPECT_EQ(fromBytes.number(StationSettings::BackupHour), 0);  // the defaults, not the earlier record

  QByteArray stateBytes(StationState::kSize, '\0');
  stateBytes.replace(0, 5,
                     "\x01\x03"
                     "abc");
  StationState state;
  ASSERT_TRUE(state.loadFromBytes(stateBytes, QStringLiteral("setpro.dat")));
  EXPECT_TRUE(state.closedProperly);
  EXPECT_EQ(state.chartSettingsName, QStringLiteral("abc"));
  QString error;
  EXPECT_FALSE(state.loadFromBytes(stateBytes.left(51), QStringLiteral("setpro.dat"), &error));
  EXPECT_EQ(error, QStringLiteral("Plik setpro.dat jest za krótki (51 bajtów zamiast 52)"));
  EXPECT_FALSE(state.closedProperly);

  QByteArray archiveBytes(archfile::kFixedSize + 12, '\0');
  archiveBytes.replace(251, 5, "\x04/arc");
  ArchiveSettings archive;
  ASSERT_TRUE(archive.loadFromBytes(archiveBytes, QStringLiteral("arch_set.dat"), &error)) << error.toStdString();
  EXPECT_EQ(archive.archiveDir, QStringLiteral("/arc"));
  ArchiveSettingsMainPart main;
  ASSERT_TRUE(main.loadFromBytes(archiveBytes, QStringLiteral("arch_set.dat"), &error)) << error.toStdString();
  EXPECT_EQ(main.archiveDir, QStringLiteral("/arc"));
  archiveBytes.replace(archfile::kFixedSize, 4, "\xff\xff\xff\x7f");  // a list longer than the file
  EXPECT_FALSE(archive.loadFromBytes(archiveBytes, QStringLiteral("arch_set.dat"), &error));
  EXPECT_EQ(archive.archiveDir, QStringLiteral("/arc"));  // left untouched
}
