// kwz setup, clock and buffer against kwz-sim on pseudo-terminals, as a
// service technician runs them: wkwz.ini names the simulator's lines for
// the controllers' ports.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include "sim/simprocess.h"
#include "store/engine/database.h"
#include "store/engine/sqlvalue.h"
#include "tests/download/kwzrun.h"
#include "tests/support/testdirs.h"

namespace {

using download_testing::KwzRun;

// Each test gets its own temporary directory, a data directory inside it, one kwz-sim process
// whose pseudo-terminal lines live under "lines", and a count of the controller records added so
// far.
class KwzMaintenancePty : public ::testing::Test {
 protected:
  // Runs the kwz binary in the temporary directory and appends --data, so every command uses the
  // same database. The argument list is taken by value, so the appending never changes the
  // caller's list.
  KwzRun kwz(QStringList args) {
    return download_testing::runKwz(dir.path(), args << QStringLiteral("--data") << data);
  }

  // kwz-sim with the controllers given on line COM1 (their port is COM3);
  // the database with a record for each.
  void startPlant(const QStringList& controllers) {
    // Each controller spec becomes a "--controller" pair. wkwz.ini is written only after the
    // simulator has started, using the path sim.linkPath gives for COM1.
    QStringList args;
    for (const QString& c : controllers) args << QStringLiteral("--controller") << c;
    ASSERT_TRUE(sim.start(args)) << sim.errorOutput().toStdString();
    ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
    // Maps port COM3 to the simulator's COM1 line. This is why addController always passes --com
    // 3.
    testing_support::writeFile(dir.path(QStringLiteral("wkwz.ini")),
                               QStringLiteral("[Porty]\nCOM3=%1\n").arg(sim.linkPath(QStringLiteral("COM1"))).toUtf8());
  }

  // A controller record on COM3; its number.
  int addController(const QString& name, int address, int protocol, const QString& type) {
    const KwzRun r = kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"), name,
                          QStringLiteral("--com"), QStringLiteral("3"), QStringLiteral("--addr"),
                          QString::number(address), QStringLiteral("--speed"), QStringLiteral("9600"),
                          QStringLiteral("--proto"), QString::number(protocol), QStringLiteral("--type"), type});
    // EXPECT rather than ASSERT, so a failed add still returns the next number and later steps
    // keep the numbering.
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The returned number counts calls on this fixture, so the first record added is taken to be
    // 1, the second 2, and so on, matching a freshly initialised database only if kwz numbers
    // records in that order.
    return ++controllers;
  }

  KwzRun setup(const char* action, int controller) {
    return kwz({QStringLiteral("setup"), QString::fromLatin1(action), QStringLiteral("--controller"),
                QString::number(controller)});
  }

  // QJsonDocument::fromJson on output that is not a JSON object gives an empty object, so a lookup
  // on it yields an undefined value and the check fails instead of crashing.
  static QJsonObject json(const KwzRun& r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); }

  // Asks the simulator for the current setup words of the controller at this address on COM1.
  // Index n of the array is function n, as the checks on [0] and [5] below use it.
  QJsonArray simSetup(int address) {
    return QJsonDocument::fromJson(sim.command(QStringLiteral("setup COM1 %1").arg(address)).toUtf8()).array();
  }

  // Reads one column of the controller's row in the "setup" table straight from the database. The
  // field name is spliced into a quoted identifier, and the controller number is bound as a
  // parameter.
  QVariant stored(int controller, const QString& field) {
    store::Database db(data);
    return db.scalar(QStringLiteral("SELECT \"%1\" FROM \"setup\" WHERE \"ID_STEROWNIKA\" = ?").arg(field),
                     {controller});
  }

  // dir must stay declared before data and sim, because members are initialised in declaration
  // order and both of them call dir.path().
  testing_support::TempDir dir;
  QString data = dir.path(QStringLiteral("dane"));
  sim::SimProcess sim{testing_support::binary(QStringLiteral("sim/kwz-sim")), dir.path(QStringLiteral("lines"))};
  int controllers = 0;
};

}  // namespace

// Addresses 4 and 5 run pvx5300 on protocols 0 and 1. Address 6 is a pvx372 whose record claims
// pvx5300, which is used for the type refusal at the end.
TEST_F(KwzMaintenancePty, SetupReadEditedSentReadBackAndComparedOnBothProtocols) {
  startPlant({QStringLiteral("addr=4,type=pvx5300,proto=0"), QStringLiteral("addr=5,type=pvx5300,proto=1"),
              QStringLiteral("addr=6,type=pvx372,proto=1")});
  const int memory = addController(QStringLiteral("Wędzarnia 4"), 4, 0, QStringLiteral("TYP: pvx5300"));
  const int block = addController(QStringLiteral("Wędzarnia 5"), 5, 1, QStringLiteral("TYP: pvx5300"));
  const int wrong = addController(QStringLiteral("Parzelnik 6"), 6, 1, QStringLiteral("TYP: pvx5300"));

  // The same sequence runs once for each protocol; SCOPED_TRACE tags any failure with the address.
  for (const auto& [controller, address] : {std::pair{memory, 4}, std::pair{block, 5}}) {
    SCOPED_TRACE(address);
    // Preloads four nonzero words (functions 0, 4, 7 and 59) into the controller. These four are
    // why the compare before any read finds exactly 4 differences.
    ASSERT_EQ(sim.command(QStringLiteral("setup COM1 %1 0=17,4=-5,7=2,59=300").arg(address)), QStringLiteral("ok"));

    // A record the PC never filled is not sent: zeros could stop the chamber.
    KwzRun r = setup("send", controller);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nie był odczytany ani zmieniany"))) << r.err.toStdString();
    // Word 0 is still 17, so the refused send wrote nothing to the controller.
    EXPECT_EQ(simSetup(address)[0].toInt(), 17);

    // Compared before any read: the PC's zeros differ where the controller's words are not 0.
    r = setup("compare", controller);
    // Exit status 3 marks a comparison that found differences; status 0 at a later step marks
    // equality.
    EXPECT_EQ(r.status, 3) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(json(r)[QStringLiteral("differences")].toArray().size(), 4);

    r = setup("read", controller);
    ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    const QJsonArray functions = json(r)[QStringLiteral("functions")].toArray();
    // A read returns 60 functions, indices 0 to 59, so the word preloaded at 59 is the last one.
    ASSERT_EQ(functions.size(), 60);
    const QJsonObject correction = functions[4].toObject();
    EXPECT_EQ(correction[QStringLiteral("value")].toInt(), -5);
    // The raw value -5 of function 4 is shown divided by ten, as "-0.5".
    EXPECT_EQ(correction[QStringLiteral("text")].toString(), QStringLiteral("-0.5"));
    EXPECT_EQ(correction[QStringLiteral("name")].toString(), QStringLiteral("Korekta czujnika temperatury komory"));
    // Function 7's raw value 2, preloaded above, is shown as a name rather than a number.
    EXPECT_EQ(functions[7].toObject()[QStringLiteral("text")].toString(), QStringLiteral("termopara J"));
    // The read has stored the raw value in the record's F04 column.
    EXPECT_EQ(stored(controller, QStringLiteral("F04")).toInt(), -5);
    EXPECT_EQ(setup("compare", controller).status, 0);

    // Edited on the PC (one travelling function, one that never travels), sent, read back: equal.
    {
      // The block closes this database handle before kwz opens the database again. F05 is within
      // the 60 functions that are sent; F70 lies beyond them.
      store::Database db(data);
      db.exec(QStringLiteral("UPDATE \"setup\" SET \"F05\" = -12, \"F70\" = 9 WHERE \"ID_STEROWNIKA\" = ?"),
              {controller});
    }
    r = setup("send", controller);
    ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("0 Transmisja poprawna"));
    // -12 arrives as its 16-bit two's-complement form: 0x10000 - 12 = 65524 = 0xFFF4.
    EXPECT_EQ(simSetup(address)[5].toInt(), 0xFFF4);
    // A successful send fills DATA_WYSL in the record.
    EXPECT_FALSE(stored(controller, QStringLiteral("DATA_WYSL")).isNull());
    r = setup("compare", controller);
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(json(r)[QStringLiteral("equal")].toBool());
    ASSERT_EQ(setup("read", controller).status, 0);
    // F05 comes back from the controller as -12, showing the send's value round-trips through a
    // read.
    EXPECT_EQ(stored(controller, QStringLiteral("F05")).toInt(), -12);
    EXPECT_EQ(stored(controller, QStringLiteral("F70")).toInt(), 9) << "a read keeps what never travels";
  }

  // A controller that is not the type its record says is neither read nor written.
  KwzRun r = setup("read", wrong);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(json(r)[QStringLiteral("result")].toInt(), 340);
  // Nothing from the controller was stored: F00 is either null or 0.
  EXPECT_TRUE(stored(wrong, QStringLiteral("F00")).isNull() || stored(wrong, QStringLiteral("F00")).toInt() == 0);
}

TEST_F(KwzMaintenancePty, ClockSetToAGivenTimeRefusedWhileRunningAndForTheOlderModel) {
  startPlant({QStringLiteral("addr=4,type=pvx5300,proto=0"), QStringLiteral("addr=5,type=pvx914,proto=1")});
  const int memory = addController(QStringLiteral("Wędzarnia 4"), 4, 0, QStringLiteral("TYP: pvx5300"));
  const int block = addController(QStringLiteral("Rozmrażalnia 5"), 5, 1, QStringLiteral("TYP: pvx914"));
  // Address 9 has no controller in the simulator, so the refusal expected for this record names
  // its type.
  const int tdz = addController(QStringLiteral("TDZ"), 9, 1, QStringLiteral("tdz6000"));

  for (const auto& [controller, address, protocol] : {std::tuple{memory, 4, 0}, std::tuple{block, 5, 1}}) {
    // With an explicit --time, kwz prints the time it set, then the result line.
    KwzRun r = kwz({QStringLiteral("clock"), QStringLiteral("set"), QStringLiteral("--controller"),
                    QString::number(controller), QStringLiteral("--time"), QStringLiteral("2007-05-06 07:08:09")});
    ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("2007-05-06 07:08:09\n0 Transmisja poprawna"));
    // Reads the clock back with "state" directly on the simulator's device, giving the address and
    // protocol explicitly instead of going through wkwz.ini.
    r = download_testing::runKwz(
        dir.path(), {QStringLiteral("state"), QStringLiteral("--device"), sim.linkPath(QStringLiteral("COM1")),
                     QStringLiteral("--addr"), QString::number(address), QStringLiteral("--proto"),
                     QString::number(protocol), QStringLiteral("--json")});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_EQ(json(r)[QStringLiteral("date")].toString(), QStringLiteral("2007-05-06"));
    // Only the prefix "07:0" is checked because the controller clock keeps running between the set
    // and the read. Any reading from 07:08:09 to 07:09:59 passes.
    EXPECT_TRUE(json(r)[QStringLiteral("time")].toString().startsWith(QStringLiteral("07:0")));
  }

  // Puts controller 4 into a running process with a stopped clock, so setting its clock must be
  // refused.
  ASSERT_EQ(sim.command(QStringLiteral("set COM1 4 running=1,clock=2026-01-02 03:04:05,clock-running=0")),
            QStringLiteral("ok"));
  KwzRun r =
      kwz({QStringLiteral("clock"), QStringLiteral("set"), QStringLiteral("--controller"), QString::number(memory)});
  EXPECT_EQ(r.status, 1);
  // The refusal is reported on standard output as result 330 and exit status 1.
  EXPECT_TRUE(r.out.endsWith(QStringLiteral("330 Nie można wykonać. Urządzenie w trakcie procesu.\n")))
      << r.out.toStdString();

  r = kwz({QStringLiteral("clock"), QStringLiteral("set"), QStringLiteral("--controller"), QString::number(tdz)});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("Wybrana funkcja jest niedostępna dla:  TDZ 6000"))) << r.err.toStdString();
  // A date without a time, year 2150 and month 13 are each rejected as bad input with status 2,
  // before any transmission.
  for (const char* bad : {"2007-05-06", "2150-01-01 00:00:00", "2007-13-01 00:00:00"}) {
    r = kwz({QStringLiteral("clock"), QStringLiteral("set"), QStringLiteral("--controller"), QString::number(memory),
             QStringLiteral("--time"), QString::fromLatin1(bad)});
    EXPECT_EQ(r.status, 2) << bad;
  }
}

TEST_F(KwzMaintenancePty, BufferClearedAfterWhatItHeldWasDownloaded) {
  // An hour of process every six seconds of the host clock; one short process.
  ASSERT_TRUE(sim.start({QStringLiteral("--speed-up"), QStringLiteral("600"), QStringLiteral("--controller"),
                         QStringLiteral("addr=4,type=pvx372,proto=1,product=12345678,"
                                        "recipe=2:20/80/70/50,autostart=1")}))
      << sim.errorOutput().toStdString();
  // Same preparation as startPlant, done inline because this simulator needs options that
  // startPlant does not pass.
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  testing_support::writeFile(dir.path(QStringLiteral("wkwz.ini")),
                             QStringLiteral("[Porty]\nCOM3=%1\n").arg(sim.linkPath(QStringLiteral("COM1"))).toUtf8());
  const int id = addController(QStringLiteral("Parzelnik 4"), 4, 1, QStringLiteral("TYP: pvx372"));

  // Polls the simulator every 500 ms for up to 30 s, until it has recorded a process and the last
  // one has an end, meaning the process has finished.
  QElapsedTimer timer;
  timer.start();
  QJsonArray truth;
  do {
    QThread::msleep(500);
    truth = QJsonDocument::fromJson(sim.command(QStringLiteral("recorded COM1 4")).toUtf8()).array();
  } while (timer.elapsed() < 30000 && (truth.isEmpty() || truth.last().toObject()[QStringLiteral("end")].isNull()));
  // Only emptiness is asserted here; if the timeout ended the loop, the later count check compares
  // with whatever was recorded.
  ASSERT_FALSE(truth.isEmpty());

  KwzRun r =
      kwz({QStringLiteral("buffer"), QStringLiteral("clear"), QStringLiteral("--controller"), QString::number(id)});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  // Recordings were waiting, so clear first downloads them. It prints a notice, the path of a log
  // file ending "_1_.log", then the result line.
  QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("W buforze są rejestracje")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("_1_.log")));
  EXPECT_EQ(lines[2], QStringLiteral("0 Transmisja poprawna"));
  {
    store::Database db(data);
    // Each process the simulator recorded now has a row in pro_main, so nothing was lost by
    // clearing.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main")).toInt(), truth.size());
  }

  // Nothing waits now: cleared straight away.
  r = kwz({QStringLiteral("buffer"), QStringLiteral("clear"), QStringLiteral("--controller"), QString::number(id)});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  // With nothing left in the buffer, clear prints only the result line.
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("0 Transmisja poprawna"));
}
