// kwz download end to end: kwz-sim runs a recording controller on a
// pseudo-terminal, wkwz.ini names that terminal for the controller's port,
// and what kwz stores is what the controller says it recorded.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>

#include "sim/simprocess.h"
#include "store/engine/database.h"
#include "store/engine/sqlvalue.h"
#include "tests/download/kwzrun.h"
#include "tests/link/qtprint.h"
#include "tests/support/testdirs.h"

namespace {

using download_testing::KwzRun;

// The member order matters: dir is declared first, so it exists before data and sim call
// dir.path() in their initialisers.
class KwzDownloadPty : public ::testing::Test {
 protected:
  // Every run gets --data pointing at this test's database folder, and runs from the temporary
  // folder where the test later writes wkwz.ini.
  KwzRun kwz(QStringList args) {
    return download_testing::runKwz(dir.path(), args << QStringLiteral("--data") << data);
  }

  // Asks the simulator for line COM1's recorded processes and samples as JSON. A reply that does
  // not parse as a JSON array gives an empty array, which the polling loop below reads as "nothing
  // yet".
  QJsonArray recorded() {
    return QJsonDocument::fromJson(sim.command(QStringLiteral("recorded COM1 4 samples")).toUtf8()).array();
  }

  // The process rows and sample rows of controller 1 next to the ground truth.
  void expectStoredAsRecorded(const QJsonArray& truth) {
    store::Database db(data);
    // Ordering by DataGodzina, then Lp, lines the i-th stored process up with the i-th recorded
    // one, so the ground truth must be in start order as well.
    QSqlQuery m = db.exec(QStringLiteral(
        "SELECT Lp, DataGodzina, Id_procesu, NumerKolejny, NrProgramu FROM pro_main ORDER BY DataGodzina, Lp"));
    int i = 0;
    // i is declared outside the loop so the count can be checked after it. The ASSERT_LT stops the
    // loop before truth is indexed past its end.
    for (; m.next(); ++i) {
      ASSERT_LT(i, truth.size()) << "more processes stored than recorded";
      const QJsonObject p = truth[i].toObject();
      EXPECT_EQ(store::sqlvalue::timestamp(m.value(1))->dateTimeText(), p[QStringLiteral("start")].toString());
      EXPECT_EQ(m.value(2).toString(), p[QStringLiteral("product")].toString());
      EXPECT_EQ(m.value(3).toInt(), p[QStringLiteral("sequence")].toInt());
      EXPECT_EQ(m.value(4).toInt(), p[QStringLiteral("program")].toInt());
      // The samples of one process, found through its Lp and ordered by time, so they compare
      // position by position with sampleList.
      QSqlQuery s = db.exec(QStringLiteral("SELECT DataGodz, AlarmStatus, TempKomory, TempBatonu, Wilgotn, NrCyklu "
                                           "FROM pro_data WHERE Lp_main = ? ORDER BY DataGodz, Lp"),
                            {m.value(0)});
      QStringList stored, expected;
      // The stored temperatures are doubles and are rounded to tenths for the comparison, so a
      // stored 72.5 becomes 725, in the same integer form as the ground truth.
      while (s.next())
        stored.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                          .arg(store::sqlvalue::timestamp(s.value(0))->dateTimeText())
                          .arg(s.value(1).toInt())
                          .arg(std::lround(s.value(2).toDouble() * 10))
                          .arg(std::lround(s.value(3).toDouble() * 10))
                          .arg(s.value(4).toInt())
                          .arg(s.value(5).toInt()));
      // Element 5 of each recorded sample is left out; element 6 is compared with NrCyklu.
      for (const auto& v : p[QStringLiteral("sampleList")].toArray()) {
        const QJsonArray a = v.toArray();
        expected.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                            .arg(a[0].toString())
                            .arg(a[1].toInt())
                            .arg(a[2].toInt())
                            .arg(a[3].toInt())
                            .arg(a[4].toInt())
                            .arg(a[6].toInt()));
      }
      // Whole lists are compared, so a missing, extra or reordered sample fails, not just a wrong
      // value.
      EXPECT_EQ(stored, expected);
    }
    // Fails when fewer processes are stored than were recorded; the loop has already caught the
    // case of more.
    EXPECT_EQ(i, truth.size());
  }

  testing_support::TempDir dir;
  QString data = dir.path(QStringLiteral("dane"));
  // The simulator's lines live under dir/lines; linkPath gives the terminal for a named line.
  sim::SimProcess sim{testing_support::binary(QStringLiteral("sim/kwz-sim")), dir.path(QStringLiteral("lines"))};
};

}  // namespace

// With --speed-up 600, one second of host time is ten minutes of process, so the 3 s sleep below
// lets half an hour pass.
TEST_F(KwzDownloadPty, DownloadsOverTheControllersPortAndStoresWhatItRecorded) {
  // Ten minutes of process every second of the host clock.
  ASSERT_TRUE(sim.start({QStringLiteral("--speed-up"), QStringLiteral("600"), QStringLiteral("--controller"),
                         QStringLiteral("addr=4,type=pvx372,proto=1,product=12345678,"
                                        "recipe=2:60/80/70/50;45/75/72/0/2,autostart=1")}))
      << sim.errorOutput().toStdString();
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  // This is the first controller added, so the later commands address it as 1. Its port COM3 is
  // resolved through wkwz.ini.
  KwzRun r = kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"),
                  QStringLiteral("Parzelnik 4"), QStringLiteral("--com"), QStringLiteral("3"), QStringLiteral("--addr"),
                  QStringLiteral("4"), QStringLiteral("--speed"), QStringLiteral("9600"), QStringLiteral("--proto"),
                  QStringLiteral("1"), QStringLiteral("--type"), QStringLiteral("TYP: pvx372")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // The controller's port, COM3, is the simulator's line.
  testing_support::writeFile(dir.path(QStringLiteral("wkwz.ini")),
                             QStringLiteral("[Porty]\nCOM3=%1\n").arg(sim.linkPath(QStringLiteral("COM1"))).toUtf8());

  // Half an hour of process, then the first download.
  QThread::msleep(3000);
  r = kwz({QStringLiteral("download"), QStringLiteral("--controller"), QStringLiteral("1")});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  // A successful download prints two lines: the dump file's name, then the result code and its
  // text.
  const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  // The name has a date, a six-digit time, the controller id 1 and .log.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d{6}_1_\\.log$")).match(lines[0]).hasMatch())
      << lines[0].toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("0 Transmisja poprawna"));
  // The test expects a dump file of exactly 32768 bytes, whatever the length of the process so
  // far.
  EXPECT_EQ(QFileInfo(dir.path(lines[0])).size(), 32768);

  // The process runs on and ends; a second download, this time naming the
  // device directly, adds only what is new.
  QElapsedTimer timer;
  timer.start();
  QJsonArray truth;
  // Polls every 500 ms for up to 30 s until the last recorded process has an end. Both asserts
  // below tell a timeout apart from success.
  do {
    QThread::msleep(500);
    truth = recorded();
  } while (timer.elapsed() < 30000 && (truth.isEmpty() || truth.last().toObject()[QStringLiteral("end")].isNull()));
  ASSERT_FALSE(truth.isEmpty());
  ASSERT_FALSE(truth.last().toObject()[QStringLiteral("end")].isNull()) << "the process did not end";
  // --device gives the terminal directly instead of going through the port in wkwz.ini.
  r = kwz({QStringLiteral("download"), QStringLiteral("--controller"), QStringLiteral("1"), QStringLiteral("--device"),
           sim.linkPath(QStringLiteral("COM1"))});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  // Only the last line is checked; the lines before it are not.
  EXPECT_TRUE(r.out.trimmed().endsWith(QStringLiteral("0 Transmisja poprawna")));
  // The first and second downloads together must store exactly what was recorded, so anything the
  // first one already stored must not appear twice.
  expectStoredAsRecorded(recorded());

  // A controller that is not there: the result's code and text, no file.
  r = kwz({QStringLiteral("download"), QStringLiteral("--controller"), QStringLiteral("1"), QStringLiteral("--device"),
           dir.path(QStringLiteral("lines/none"))});
  // A device path that does not exist gives status 1 and only the code 212 line, with no file name
  // before it.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("212 Wybrany port komunikacyjny nie istnieje w tym systemie"));
}
