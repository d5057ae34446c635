// kwz settings show / set, run as the technicians run them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "common/stationsettings.h"
#include "tests/support/testdirs.h"

using testing_support::binary;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// The result of one run of the command: its exit code and everything it wrote to each stream.
struct KwzRun {
  int status;
  QByteArray out;
  QByteArray err;
};

// Runs the built cli/kwz binary and waits up to 30 s; a timeout is recorded as a failure, and the
// test goes on with whatever output there is.
KwzRun kwz(const QStringList& args) {
  QProcess p;
  p.start(binary("cli/kwz"), args);
  EXPECT_TRUE(p.waitForFinished(30000));
  return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

}  // namespace

TEST(KwzSettings, ShowsEveryKeyOfAMissingFileAsDefaults) {
  TempDir dir;
  const KwzRun r = kwz({"settings", "show", "--file", dir.path("syscnf.dat"), "--json"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QJsonObject o = QJsonDocument::fromJson(r.out).object();
  // Together with the size check that follows, this list must be exactly the keys shown: none
  // missing and none extra.
  const QStringList keys = {"backupDir", "backupProgram", "backupParams", "backupMode", "backupActive", "backupHour",
                            "backupMinute", "idMode", "noVerifyAfterBadEnd", "externalBase", "externalIdField",
                            "externalNameField", "externalCoding", "chartButtonForOperator", "externalBasePath",
                            "networkDataDir", "networkControlDir", "autostart", "openMonitorAtNextTick",
                            "externalMonthField", "externalYearField", "nameForId0000", "registerNames", "userIdMask",
                            "alternativePort", "tdzThawingMode", "smokeLabel", "tdzStepNames", "rs485Automat",
                            "choosePrinter", "noPortTypeRecognition"};
  EXPECT_EQ(o.keys().size(), keys.size());
  for (const auto& k : keys) EXPECT_TRUE(o.contains(k)) << k.toStdString();
  EXPECT_EQ(o["backupMode"].toInt(-1), 0);
  // The two list keys show all their entries, 7 and 6, even in a file that holds defaults.
  EXPECT_EQ(o["registerNames"].toArray().size(), 7);
  EXPECT_EQ(o["tdzStepNames"].toArray().size(), 6);
  // Showing a missing file must not create it.
  EXPECT_FALSE(QFile::exists(dir.path("syscnf.dat")));
}

TEST(KwzSettings, SetWritesTheFieldsAndShowReadsThemBack) {
  TempDir dir;
  const QString file = dir.path("syscnf.dat");
  // The index in tdzStepNames[2] counts from 1: the text is read back at array index 1.
  // registerNames takes a JSON array that fills the first three entries, and the rest stay empty.
  KwzRun r = kwz({"settings", "set", "--file", file, "backupDir=/srv/kopie", "backupMode=3", "backupHour=23",
               QString::fromUtf8("smokeLabel=Temp. dymu żółć"), "idMode=2", "tdzStepNames[2]=Parzenie",
               QString::fromUtf8(R"(registerNames=["Partia","Zmiana","Śruta"])"), "noPortTypeRecognition=1"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QByteArray bytes = readFile(file);
  ASSERT_EQ(bytes.size(), StationSettings::kSize);
  // The 17 bytes are the length byte and the 16-character field: the text uses 15 bytes in cp1250
  // and leaves one zero byte.
  EXPECT_EQ(bytes.mid(3058, 17), QByteArray("\x0FTemp. dymu \xBF\xF3\xB3\xE6\0", 17));
  // idMode takes two bytes; the value is in the first one and the second stays zero.
  EXPECT_EQ(bytes[1974], 2);
  EXPECT_EQ(bytes[1975], 0);

  r = kwz({"settings", "show", "--file", file, "--json"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QJsonObject o = QJsonDocument::fromJson(r.out).object();
  EXPECT_EQ(o["backupDir"].toString(), "/srv/kopie");
  EXPECT_EQ(o["backupMode"].toInt(), 3);
  EXPECT_EQ(o["backupHour"].toInt(), 23);
  EXPECT_EQ(o["smokeLabel"].toString(), QString::fromUtf8("Temp. dymu żółć"));
  EXPECT_EQ(o["tdzStepNames"].toArray()[1].toString(), "Parzenie");
  EXPECT_EQ(o["registerNames"].toArray()[2].toString(), QString::fromUtf8("Śruta"));
  // An entry left out of the array reads back as an empty string.
  EXPECT_EQ(o["registerNames"].toArray()[3].toString(), "");
  EXPECT_EQ(o["noPortTypeRecognition"].toInt(), 1);
}

TEST(KwzSettings, RefusalsWriteNothing) {
  TempDir dir;
  const QString file = dir.path("syscnf.dat");
  // A valid file is written first, so each refusal can be compared against known bytes.
  ASSERT_EQ(kwz({"settings", "set", "--file", file, "backupMinute=5"}).status, 0);
  const QByteArray before = readFile(file);
  // One case pairs a valid backupDir with a 17-character smokeLabel, so the whole command must be
  // refused and not just the bad part. The others are too long, unknown, out of range, not a
  // number, an index past 6, and a key with no '='.
  for (const QStringList& bad : {QStringList{"userIdMask=ABCDEFGHI"}, QStringList{"noSuchKey=1"},
                                 QStringList{"backupHour=256"}, QStringList{"backupMinute=60"},
                                 QStringList{"autostart=-1"}, QStringList{"backupMode=x"},
                                 QStringList{"backupDir=/ok", QString("smokeLabel=%1").arg(QString(17, 'a'))},
                                 QStringList{"tdzStepNames[7]=x"}, QStringList{"backupDir"}}) {
    QStringList args{"settings", "set", "--file", file};
    const KwzRun r = kwz(args + bad);
    EXPECT_NE(r.status, 0) << bad.join(' ').toStdString();
    EXPECT_FALSE(r.err.isEmpty()) << bad.join(' ').toStdString();
    EXPECT_EQ(readFile(file), before) << bad.join(' ').toStdString();
  }
}

TEST(KwzSettings, AFileThatCannotBeUsedIsReportedAndNotOverwritten) {
  TempDir dir;
  const QString file = dir.path("syscnf.dat");
  // 6000 bytes is not the record's size, and the error must quote that size.
  writeFile(file, QByteArray(6000, '\x01'));
  KwzRun r = kwz({"settings", "show", "--file", file, "--json"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(QString::fromUtf8(r.err).contains("6000")) << r.err.toStdString();
  r = kwz({"settings", "set", "--file", file, "backupHour=1"});
  EXPECT_NE(r.status, 0);
  // set must refuse here rather than write the defaults over the file.
  EXPECT_EQ(readFile(file), QByteArray(6000, '\x01'));
}
