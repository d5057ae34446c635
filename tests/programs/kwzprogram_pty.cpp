// kwz program end to end: kwz-sim runs a smoking chamber's controller on a
// pseudo-terminal named in wkwz.ini for the controller's port; a program
// stored on the PC is sent, compared and read back by the built kwz, on
// both protocols.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "sim/simprocess.h"
#include "store/engine/database.h"
#include "tests/download/kwzrun.h"
#include "tests/link/qtprint.h"
#include "tests/support/testdirs.h"

namespace {

using download_testing::KwzRun;

// Runs the built kwz against a simulated smoking-chamber controller on both protocols, the test
// parameter being the protocol number (0 memory, 1 block) used both for the simulator and for the
// stored controller. prepareStation starts the simulator, initialises the database, adds the
// controller on COM3, maps COM3 to the simulator's line in wkwz.ini, and stores the two-step
// program "Szynka" mapped to controller 1's slot 2. The single test then sends, compares and reads
// the program back, saving the read copy, and finally checks that a slot with nothing mapped is
// refused. Every kwz call gets --data, so all runs share one database with the direct queries.
class KwzProgram : public ::testing::TestWithParam<int> {
 protected:
  KwzRun kwz(QStringList args) {
    return download_testing::runKwz(dir.path(), args << QStringLiteral("--data") << data);
  }
  static QJsonObject json(const KwzRun& r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); }

  // A database with the controller on COM3 and "Szynka" in its slot 2.
  void prepareStation() {
    // The simulator must be running before wkwz.ini is written, since its link path goes into the
    // file.
    ASSERT_TRUE(
        sim.start({QStringLiteral("--controller"), QStringLiteral("addr=4,type=pvx5300,proto=%1").arg(GetParam())}))
        << sim.errorOutput().toStdString();
    ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
    const KwzRun r = kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"),
                          QStringLiteral("Wędzarnia 4"), QStringLiteral("--com"), QStringLiteral("3"),
                          QStringLiteral("--addr"), QStringLiteral("4"), QStringLiteral("--proto"),
                          QString::number(GetParam()), QStringLiteral("--type"), QStringLiteral("TYP: pvx5300")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    testing_support::writeFile(dir.path(QStringLiteral("wkwz.ini")),
                               QStringLiteral("[Porty]\nCOM3=%1\n").arg(sim.linkPath(QStringLiteral("COM1"))).toUtf8());
    store::Database db(data);
    db.exec(QStringLiteral("INSERT INTO prg_main (Nazwa_programu, Typ_sterownika) VALUES ('Szynka', 'typ: pvx5300')"));
    // The program just inserted is the only row in prg_main, so the scalar query yields its Id.
    const int id = db.scalar(QStringLiteral("SELECT Id FROM prg_main")).toInt();
    // Values are positional: program id, step number, step name, hours, minutes, chamber, core and
    // humidity, as the read-back checks confirm for step 3.
    db.exec(QStringLiteral("INSERT INTO prg_cykl VALUES (?, 1, 2, 0, 40, 55, 0, 30)"), {id});
    db.exec(QStringLiteral("INSERT INTO prg_cykl VALUES (?, 3, 8, 2, 30, 78, 72, 95)"), {id});
    // Maps controller 1's slot 2 to the program, which is what send takes from the PC.
    db.exec(QStringLiteral("INSERT INTO prg_map VALUES (1, 2, ?, 'typ: pvx5300')"), {id});
  }

  testing_support::TempDir dir;
  QString data = dir.path(QStringLiteral("dane"));
  sim::SimProcess sim{testing_support::binary(QStringLiteral("sim/kwz-sim")), dir.path(QStringLiteral("lines"))};
};

}  // namespace

TEST_P(KwzProgram, SentReadBackAndComparedEqual) {
  prepareStation();
  KwzRun r =
      kwz({QStringLiteral("program"), QStringLiteral("send"), QStringLiteral("--controller"), QStringLiteral("1")});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  // Program send prints the result code and text as a line, not JSON.
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("0 Transmisja poprawna"));

  r = kwz({QStringLiteral("program"), QStringLiteral("compare"), QStringLiteral("--controller"), QStringLiteral("1")});
  EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(json(r)[QStringLiteral("differences")].toArray().size(), 0);

  // Slots 2 to 3 give two programs, listed by slot, so programs[0] is slot 2.
  r = kwz({QStringLiteral("program"), QStringLiteral("read"), QStringLiteral("--controller"), QStringLiteral("1"),
           QStringLiteral("--slots"), QStringLiteral("2-3"), QStringLiteral("--save")});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  const QJsonObject read = json(r);
  const QJsonArray programs = read[QStringLiteral("programs")].toArray();
  ASSERT_EQ(programs.size(), 2);
  const QJsonObject two = programs[0].toObject();
  EXPECT_EQ(two[QStringLiteral("slot")].toInt(), 2);
  // Index 2 is step number 3, the second row stored in prepareStation.
  const QJsonObject third = two[QStringLiteral("steps")].toArray()[2].toObject();
  EXPECT_EQ(third[QStringLiteral("hours")].toInt(), 2);
  EXPECT_EQ(third[QStringLiteral("minutes")].toInt(), 30);
  EXPECT_EQ(third[QStringLiteral("chamber")].toInt(), 78);
  EXPECT_EQ(third[QStringLiteral("core")].toInt(), 72);
  EXPECT_EQ(third[QStringLiteral("humidity")].toInt(), 95);
  EXPECT_EQ(third[QStringLiteral("stepName")].toInt(), 8);
  // The memory protocol reports no names; the block protocol gives back the one sent.
  const QString saved = GetParam() == 0 ? QStringLiteral("Odebrany -  2") : QStringLiteral("Odebrany - Szynka");
  EXPECT_EQ(read[QStringLiteral("saved")].toArray()[0].toString(), saved);
  store::Database db(data);
  // The saved copy holds 20 step rows, although only steps 1 and 3 were stored on the PC.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM prg_cykl c JOIN prg_main m ON m.Id = c.ID_Programu "
                                     "WHERE m.Nazwa_programu = ?"),
                      {saved})
                .toInt(),
            20);

  // Nothing the PC has for slot 7: nothing to send.
  r = kwz({QStringLiteral("program"), QStringLiteral("send"), QStringLiteral("--controller"), QStringLiteral("1"),
           QStringLiteral("--slots"), QStringLiteral("7")});
  // Slot 7 has no program mapped, so send stops with exit status 1 before transmitting.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("kwz: Wybierz programy do przesłania i spróbuj ponownie !"));
}

// Parameter 0 is named Memory and 1 Block in the test names.
INSTANTIATE_TEST_SUITE_P(BothProtocols, KwzProgram, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Memory" : "Block"; });
