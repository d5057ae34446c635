// kwz import as a technician runs it, and what a killed import leaves behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <random>

#include "common/clock.h"
#include "store/engine/database.h"
#include "tests/download/kwzrun.h"
#include "tests/download/simulatedring.h"
#include "tests/link/qtprint.h"
#include "tests/support/testdirs.h"

namespace {

using testing_support::TempDir;

// The rows one list has and the other has not, both ways (a few of each):
// empty when the lists are equal.
std::string difference(const QStringList& got, const QStringList& expected) {
  // At most five rows are collected on each side, to keep the failure message short.
  QStringList extra, missing;
  for (const QString& r : got)
    if (!expected.contains(r) && extra.size() < 5) extra.append(r);
  for (const QString& r : expected)
    if (!got.contains(r) && missing.size() < 5) missing.append(r);
  // Because contains ignores how often a row occurs, the size check is what catches duplicates.
  // For example, got [a, a, b] against expected [a, b] has nothing extra or missing, but 3 ≠ 2
  // produces the message.
  if (extra.isEmpty() && missing.isEmpty() && got.size() == expected.size()) return {};
  return QStringLiteral("%1 rows, expected %2; extra: %3; missing: %4")
      .arg(got.size())
      .arg(expected.size())
      .arg(extra.join(QStringLiteral(" / ")), missing.join(QStringLiteral(" / ")))
      .toStdString();
}

using download_testing::KwzRun;

class KwzImport : public ::testing::Test {
 protected:
  // Every test starts with an initialised database holding a single controller, which gets id 1,
  // plus dump files written into the temporary folder.
  void SetUp() override {
    ASSERT_EQ(kwz(data, {QStringLiteral("db"), QStringLiteral("init")}).status, 0);
    const KwzRun r =
        kwz(data, {QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"),
                   QStringLiteral("Komora 5"), QStringLiteral("--com"), QStringLiteral("1"), QStringLiteral("--addr"),
                   QStringLiteral("1"), QStringLiteral("--speed"), QStringLiteral("9600"), QStringLiteral("--proto"),
                   QStringLiteral("0"), QStringLiteral("--type"), QStringLiteral("TYP: pvx372")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    ASSERT_EQ(r.out.trimmed(), QStringLiteral("1"));
    // Four days of recording, never cleared: each image holds much of the
    // one before, the last one a wrapped, full ring.
    const QList<QByteArray> images = download_testing::simulatedRingImages({30, 30, 45});
    for (int i = 0; i < images.size(); ++i) {
      // The names follow the dump pattern for controller 1, with the day taken from i + 4.
      files.append(dir.path(QStringLiteral("2026-05-0%1 120000_1_.log").arg(i + 4)));
      testing_support::writeFile(files.last(), images[i]);
    }
  }

  KwzRun kwz(const QString& dataDir, QStringList args) {
    return download_testing::runKwz(dir.path(), args << QStringLiteral("--data") << dataDir);
  }
  // Extra options are placed before the file list, so the files always come last.
  QStringList importArgs(QStringList extra = {}) {
    return QStringList{QStringLiteral("import"), QStringLiteral("--controller"), QStringLiteral("1")} + extra + files;
  }

  // Every stored row as text, keyed by its process rather than by numbers
  // the table hands out; sorted.
  static QStringList rows(const QString& dataDir) {
    // The numbers the table hands out are left out, and samples are joined to their process
    // through NumerKolejny and DataGodzina. This lets databases filled in separate runs be
    // compared row for row.
    store::Database db(dataDir);
    QStringList out;
    QSqlQuery m = db.exec(QStringLiteral(
        "SELECT Id_sterownika, DataGodzina, Id_procesu, NumerKolejny, NrProgramu, AlarmStatus, AlarmNumer, "
        "KoniecDT, Bits, ID_Mask FROM pro_main"));
    // Process rows take the prefix "P " and sample rows "S ", so the filter in the first test can
    // count samples.
    while (m.next()) {
      QStringList f;
      for (int i = 0; i < 10; ++i) f.append(m.value(i).toString());
      out.append(QStringLiteral("P ") + f.join(QLatin1Char('|')));
    }
    QSqlQuery d = db.exec(QStringLiteral(
        "SELECT m.NumerKolejny, m.DataGodzina, d.DataGodz, d.NrCyklu, d.NrFazy, d.CzasCyklu, d.TempKomory, "
        "d.TempBatonu, d.Wilgotn, d.ZadTempKomory, d.ZadTempBatonu, d.ZadWilgotn, d.ZadCzasCyklu, d.AlarmStatus, "
        "d.Temp_Smoke FROM pro_data d JOIN pro_main m ON m.Lp = d.Lp_main"));
    while (d.next()) {
      QStringList f;
      for (int i = 0; i < 15; ++i) f.append(d.value(i).toString());
      out.append(QStringLiteral("S ") + f.join(QLatin1Char('|')));
    }
    // tmp_proc is compared too, so an interrupted import that leaves different entries there shows
    // up as a difference.
    QSqlQuery t = db.exec(QStringLiteral("SELECT ID_STEROWNIKA, DataGodzina, id_procesu, numer_kolejny FROM tmp_proc"));
    while (t.next())
      out.append(QStringLiteral("T %1|%2|%3|%4")
                     .arg(t.value(0).toString(), t.value(1).toString(), t.value(2).toString(), t.value(3).toString()));
    // Sorting makes the comparison independent of the order of insertion.
    out.sort();
    return out;
  }

  // What a crash must never leave: a damaged file, a sample without its
  // process, a process stored twice.
  static void expectConsistent(const QString& dataDir) {
    store::Database db(dataDir);
    // SQLite's integrity_check returns the single row "ok" when the file is undamaged.
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data WHERE Lp_main NOT IN (SELECT Lp FROM pro_main)"))
                  .toInt(),
              0);
    // Counts the groups with the same controller, sequence number, process id and start time that
    // occur more than once.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM pro_main GROUP BY Id_sterownika, "
                                       "NumerKolejny, Id_procesu, DataGodzina HAVING COUNT(*) > 1)"))
                  .toInt(),
              0);
  }

  TempDir dir;
  QString data = dir.path(QStringLiteral("dane"));
  QStringList files;
};

}  // namespace

TEST_F(KwzImport, PrintsEachFilesCodeAndStoresNothingTwice) {
  KwzRun r = kwz(data, importArgs());
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  QStringList expected;
  // Each file is reported on its own line as its path, a tab and its code, in the order given.
  for (const QString& f : files) expected.append(f + QStringLiteral("\t0"));
  EXPECT_EQ(r.out.trimmed().split(QLatin1Char('\n')), expected);
  const QStringList once = rows(data);
  EXPECT_GT(once.filter(QRegularExpression(QStringLiteral("^S "))).size(), 6000);

  // Again with either rule: nothing more.
  for (const QString& rule : {QStringLiteral("stored"), QStringLiteral("last")}) {
    // Repeating the import under either --rule value must leave the rows exactly as they were
    // after the first import.
    r = kwz(data, importArgs({QStringLiteral("--rule"), rule}));
    EXPECT_EQ(r.status, 0) << rule.toStdString() << r.err.toStdString();
    EXPECT_EQ(difference(rows(data), once), "") << rule.toStdString();
  }

  // A missing file and one of the wrong size: 303 each, the others go in.
  const QString shortFile = dir.path(QStringLiteral("short.log"));
  // A file of 1000 zero bytes has the wrong size; like the missing file it gets 303. The remaining
  // file still imports, and the exit status becomes 1.
  testing_support::writeFile(shortFile, QByteArray(1000, '\0'));
  r = kwz(data, {QStringLiteral("import"), QStringLiteral("--controller"), QStringLiteral("1"),
                 dir.path(QStringLiteral("missing.log")), shortFile, files.first()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.trimmed().split(QLatin1Char('\n')),
            (QStringList{dir.path(QStringLiteral("missing.log")) + QStringLiteral("\t303"),
                         shortFile + QStringLiteral("\t303"), files.first() + QStringLiteral("\t0")}));
}

TEST_F(KwzImport, RefusesWhatItCannotDo) {
  struct Case {
    QStringList args;
    int status;
    QString error;
  };
  // Option and usage errors exit with 2; an unknown controller id exits with 1. Every message goes
  // to stderr behind "kwz: ".
  const Case cases[] = {
      {{QStringLiteral("import"), QStringLiteral("--controller"), QStringLiteral("1"), QStringLiteral("--rule"),
        QStringLiteral("newest"), QStringLiteral("x.log")},
       2,
       QStringLiteral("Opcja --rule: \"newest\" to ani last, ani stored")},
      {{QStringLiteral("import"), QStringLiteral("x.log")}, 2, QStringLiteral("podaj --controller ID")},
      {{QStringLiteral("import"), QStringLiteral("--controller"), QStringLiteral("1")},
       2,
       QStringLiteral("podaj pliki zrzutu do importu")},
      {{QStringLiteral("import"), QStringLiteral("--controller"), QStringLiteral("9"), QStringLiteral("x.log")},
       1,
       QStringLiteral("Nie ma sterownika o numerze 9")},
  };
  for (const Case& c : cases) {
    const KwzRun r = kwz(data, c.args);
    EXPECT_EQ(r.status, c.status) << c.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("kwz: ") + c.error);
  }
}

// The import is killed at random moments; whatever it leaves is consistent,
// and importing the files again gives exactly what one clean import gives.
TEST_F(KwzImport, AKilledImportLeavesAConsistentDatabaseThatARepeatCompletes) {
  // A clean import into a copy of the empty database, timed.
  const QString clean = dir.path(QStringLiteral("clean"));
  // The untouched copy in empty keeps the initialised database before any import, so each run
  // below starts from the same state.
  const QString empty = dir.path(QStringLiteral("empty"));
  ASSERT_TRUE(QDir().mkpath(clean) && QDir().mkpath(empty));
  for (const QString& f : QDir(data).entryList(QDir::Files)) {
    ASSERT_TRUE(QFile::copy(data + QLatin1Char('/') + f, clean + QLatin1Char('/') + f));
    ASSERT_TRUE(QFile::copy(data + QLatin1Char('/') + f, empty + QLatin1Char('/') + f));
  }
  QElapsedTimer timer;
  timer.start();
  ASSERT_EQ(kwz(clean, importArgs()).status, 0);
  // The floor of 50 ms keeps the range of delays from collapsing. A clean import measured at 10 ms
  // still gives delays of 2 to 50 ms.
  const qint64 importMs = std::max<qint64>(timer.elapsed(), 50);
  const QStringList expected = rows(clean);

  // The seed is printed through SCOPED_TRACE, so a failing sequence of kill times can be repeated.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed << ", clean import " << importMs << " ms");
  std::mt19937 random(seed);
  // Kill times fall between 5 % and 100 % of the clean import time. For example, an import of 800
  // ms gives delays of 40 to 800 ms.
  std::uniform_int_distribution<qint64> delay(importMs / 20, importMs);
  int killed = 0;
  for (int run = 0; run < 6; ++run) {
    const QString target = dir.path(QStringLiteral("run%1").arg(run));
    ASSERT_TRUE(QDir().mkpath(target));
    for (const QString& f : QDir(empty).entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(empty + QLatin1Char('/') + f, target + QLatin1Char('/') + f));

    const qint64 wait = delay(random);
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // The binary is started directly rather than through runKwz, so it can be killed while it
    // runs.
    p.start(testing_support::binary(QStringLiteral("cli/kwz")), importArgs() << QStringLiteral("--data") << target);
    ASSERT_TRUE(p.waitForStarted());
    QThread::msleep(static_cast<unsigned long>(wait));
    // A run may finish before its delay is over; it is then not counted, and the last assertion
    // needs at least one real kill.
    if (p.state() == QProcess::Running) {
      p.kill();  // SIGKILL: no handler, no cleanup
      ++killed;
    }
    ASSERT_TRUE(p.waitForFinished(60000));
    SCOPED_TRACE(testing::Message() << "run " << run << " killed after " << wait << " ms");

    // Checked both after the kill and after the repeat import, which must then give exactly the
    // rows of the clean import.
    expectConsistent(target);
    const KwzRun again = kwz(target, importArgs());
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    expectConsistent(target);
    EXPECT_EQ(difference(rows(target), expected), "");
  }
  EXPECT_GT(killed, 0) << "no run was killed while importing";
}

TEST_F(KwzImport, AFileOfAnotherControllerIsRefusedUnlessForced) {
  // The same image, under a name that carries controller 2.
  const QString other = dir.path(QStringLiteral("2026-05-07 120000_2_.log"));
  ASSERT_TRUE(QFile::copy(files.first(), other));
  const QStringList args{QStringLiteral("import"), QStringLiteral("--controller"), QStringLiteral("1"), files.first(),
                         other};
  KwzRun r = kwz(data, args);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.contains(QStringLiteral("sterownika 2, nie 1"))) << r.err.toStdString();
  // The refusal must come before anything is stored, so the matching first file is not imported
  // either.
  EXPECT_EQ(store::Database(data).scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main")).toInt(), 0)
      << "nothing of either file";

  // With --force both files are imported despite the mismatch.
  r = kwz(data, args + QStringList{QStringLiteral("--force")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_GT(store::Database(data).scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data")).toInt(), 0);
}
