// kwz conditions end to end: kwz-sim runs a drying chamber's controller on
// a pseudo-terminal; the set bound to it on the PC is sent, compared and
// read back by the built kwz. A memory-protocol controller keeps no set.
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

// Runs the built kwz against a simulated drying-chamber controller: each test starts kwz-sim on a
// pseudo-terminal, builds a fresh database with one controller on COM3, points COM3 at the
// simulator's line through wkwz.ini, and then drives the conditions command. prepareStation must
// run first in every test, because the simulator, the database and the ini file all come from it.
// The kwz helper appends the data directory to every call, so all commands share one database,
// which the tests also open directly to plant or alter the stored set. With the memory protocol
// (0), reading the set is refused.
class KwzConditions : public ::testing::Test {
 protected:
  KwzRun kwz(QStringList args) {
    // The temporary directory goes first and is the same one wkwz.ini is written into; every
    // command gets --data so all runs and the direct database access share one store.
    return download_testing::runKwz(dir.path(), args << QStringLiteral("--data") << data);
  }
  KwzRun conditions(const QString& verb, QStringList more = {}) {
    // Controller 1 is the only controller the fresh database holds, the one added in
    // prepareStation.
    return kwz(QStringList{QStringLiteral("conditions"), verb, QStringLiteral("--controller"), QStringLiteral("1")} +
               more);
  }
  // Output that is not a JSON object gives an empty object, so each lookup then yields Qt's
  // default: 0, an empty string or an empty array.
  static QJsonObject json(const KwzRun& r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); }

  // The controller on COM3; with `bound`, the set "Suszenie buk" bound to
  // it: cycle c ends on condition c % 19, cycle 1 switches relays 1 and 24,
  // cycle 24 relay 3.
  void prepareStation(int protocol, bool bound = true) {
    // The simulator is started before anything else, because its link path is needed for wkwz.ini
    // below.
    ASSERT_TRUE(
        sim.start({QStringLiteral("--controller"), QStringLiteral("addr=4,type=pv900kor,proto=%1").arg(protocol)}))
        << sim.errorOutput().toStdString();
    ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
    const KwzRun r = kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"),
                          QStringLiteral("Suszarnia 2"), QStringLiteral("--com"), QStringLiteral("3"),
                          QStringLiteral("--addr"), QStringLiteral("4"), QStringLiteral("--proto"),
                          QString::number(protocol), QStringLiteral("--type"), QStringLiteral("TYP: pv900kor")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The controller was added on port 3, so mapping COM3 to the simulator's COM1 line is what
    // makes kwz talk to the pseudo-terminal.
    testing_support::writeFile(dir.path(QStringLiteral("wkwz.ini")),
                               QStringLiteral("[Porty]\nCOM3=%1\n").arg(sim.linkPath(QStringLiteral("COM1"))).toUtf8());
    // Without a bound set the station still has a controller and ports, which the refusal test
    // needs.
    if (!bound) return;
    store::Database db(data);
    QStringList fields{QStringLiteral("Nazwa_warunku"), QStringLiteral("Typ_sterownika")};
    QVariantList values{QStringLiteral("Suszenie buk"), QStringLiteral("typ: pv900kor")};
    for (int c = 1; c <= 20; ++c) {
      // Field names are zero-padded to two digits, so c = 1 gives Warunek_C01 and c = 20 gives
      // Warunek_C20.
      fields.append(QStringLiteral("Warunek_C%1").arg(c, 2, 10, QLatin1Char('0')));
      // Cycle 19 gets 19 % 19 = 0 and cycle 20 gets 1; cycles 21 to 24 get no value at all.
      values.append(c % 19);
    }
    fields << QStringLiteral("Przekazniki_C01") << QStringLiteral("Przekazniki_C24");
    // Bit n stands for relay n + 1: 0x800001 sets bits 0 and 23, relays 1 and 24; 4 sets bit 2,
    // relay 3.
    values << 0x800001 << 4;
    // One "?" per field, 24 in all (name, type, 20 conditions, 2 relay words), bound in order to
    // values.
    db.exec(QStringLiteral("INSERT INTO prg_war (%1) VALUES (%2)")
                .arg(fields.join(QLatin1Char(',')), QStringList(fields.size(), QStringLiteral("?")).join(',')),
            values);
    // The subquery returns the ID of the only set, and every logger row, here the one controller,
    // is bound to it.
    db.exec(QStringLiteral("UPDATE logger SET Link_War = (SELECT ID_Sterownika FROM prg_war)"));
  }

  testing_support::TempDir dir;
  QString data = dir.path(QStringLiteral("dane"));
  sim::SimProcess sim{testing_support::binary(QStringLiteral("sim/kwz-sim")), dir.path(QStringLiteral("lines"))};
};

}  // namespace

TEST_F(KwzConditions, SentComparedEqualAndReadBack) {
  prepareStation(1);
  KwzRun r = conditions(QStringLiteral("send"));
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  // A result of 0 is kwz's report of a successful transmission, separate from the exit status.
  EXPECT_EQ(json(r)[QStringLiteral("result")].toInt(), 0);
  EXPECT_EQ(json(r)[QStringLiteral("set")].toString(), QStringLiteral("Suszenie buk"));

  r = conditions(QStringLiteral("compare"));
  EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(json(r)[QStringLiteral("differences")].toArray().size(), 0);

  r = conditions(QStringLiteral("read"), {QStringLiteral("--save")});
  ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  // The read gives all 24 cycles of the controller, not just the 20 with stored conditions.
  const QJsonArray cycles = json(r)[QStringLiteral("cycles")].toArray();
  ASSERT_EQ(cycles.size(), 24);
  const QJsonObject first = cycles[0].toObject();
  EXPECT_EQ(first[QStringLiteral("endCondition")].toInt(), 1);
  EXPECT_EQ(first[QStringLiteral("relays")].toArray(), (QJsonArray{1, 24}));
  EXPECT_EQ(cycles[18].toObject()[QStringLiteral("endCondition")].toInt(), 0) << "19 % 19";
  EXPECT_EQ(cycles[20].toObject()[QStringLiteral("endCondition")].toInt(), 0) << "cycles 21-24 have none stored";
  EXPECT_EQ(cycles[23].toObject()[QStringLiteral("relays")].toArray(), (QJsonArray{3}));
  // With --save the read-back set is stored on the PC under a new name, which is then looked up to
  // check the relay word of cycle 1 survived the round trip.
  const QString saved = json(r)[QStringLiteral("saved")].toString();
  EXPECT_TRUE(saved.startsWith(QStringLiteral("Odebrany "))) << saved.toStdString();
  store::Database db(data);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT Przekazniki_C01 FROM prg_war WHERE Nazwa_warunku = ?"), {saved}).toInt(),
            0x800001);
}

TEST_F(KwzConditions, ANewerSetOnTheControllerIsReportedByCycle) {
  prepareStation(1);
  ASSERT_EQ(conditions(QStringLiteral("send")).status, 0);
  store::Database db(data);
  // The PC's set is changed after sending: cycle 5's condition goes from 5 to 9 and cycle 24's
  // relays from relay 3 to none.
  db.exec(QStringLiteral("UPDATE prg_war SET Warunek_C05 = 9, Przekazniki_C24 = 0"));
  const KwzRun r = conditions(QStringLiteral("compare"));
  // Exit status 1 marks a comparison that found differences; each is reported per cycle, in cycle
  // order, with the kind of field that differs.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      json(r)[QStringLiteral("differences")].toArray(),
      (QJsonArray{QJsonObject{{QStringLiteral("cycle"), 5}, {QStringLiteral("kind"), QStringLiteral("endCondition")}},
                  QJsonObject{{QStringLiteral("cycle"), 24}, {QStringLiteral("kind"), QStringLiteral("relays")}}}));
}

TEST_F(KwzConditions, NothingBoundIsNothingSent) {
  prepareStation(1, false);
  const KwzRun r = conditions(QStringLiteral("send"));
  // Send is refused before any transmission; the message text is compared whole, including its
  // \r\n.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.trimmed(), QStringLiteral("kwz: Wybrany sterownik SUSZARNIA 2 nie posiada przypisanych ustawień "
                                            "!\r\nAnulowano wysłanie ustawień"));
}

TEST_F(KwzConditions, TheMemoryProtocolIsRefused) {
  prepareStation(0);
  const KwzRun r = conditions(QStringLiteral("read"));
  EXPECT_EQ(r.status, 1);
  // Result 201 is what kwz reports when the memory-protocol controller is asked for its
  // conditions.
  EXPECT_EQ(json(r)[QStringLiteral("result")].toInt(), 201);
  EXPECT_EQ(json(r)[QStringLiteral("resultText")].toString(), QStringLiteral("Przerwano transmisję z urządzeniem"));
}
