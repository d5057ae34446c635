// The registration import against the real process tables.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "store/import/registrationimport.h"
#include "tests/registration/ringwriter.h"
#include "tests/store/storefixture.h"

using registration::DuplicateRule;
using testing_support::RingWriter;

namespace {

class RegistrationImportTest : public store_testing::ModuleTest {
 protected:
  void SetUp() override {
    open(withIdMode(1));
    controller_ = addController(QStringLiteral("Komora 1"), QStringLiteral("TYP: pvx372"));
  }

  int import(const QByteArray& image, DuplicateRule rule = DuplicateRule::MatchByLastProcess) {
    const QString file = dir_.path(QStringLiteral("dump.log"));
    testing_support::writeFile(file, image);
    registration::ImportContext ctx;
    ctx.controller = controller_;
    ctx.typeText = QStringLiteral("TYP: pvx372");
    return store::ImportDumpFile(dm(), nullptr, file, rule, ctx);
  }

  qint64 count(const QString& sql) { return dm().database().scalar(sql).toLongLong(); }

  static void process(RingWriter& w, int seq, int hour, int samples, bool ended) {
    w.header(seq, "20261213");
    RingWriter::Cycle c;
    c.hour = hour;
    c.interval = 2;
    w.cycle(c);
    w.event(1);
    for (int i = 0; i < samples; ++i) w.sample(40, 10 + i, 70);
    if (ended) {
      w.event(3);
      w.sample(41, 80, 71);
    }
  }

  int controller_ = 0;
};

TEST_F(RegistrationImportTest, StoresProcessesWithTheirEventsAndNeverTwice) {
  RingWriter w;
  process(w, 1, 6, 4, true);
  process(w, 2, 8, 3, false);
  ASSERT_EQ(import(w.image), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data"), 7);
  // The insert event gave the mask of identifier mode 1; the post event made
  // the newer process its controller's last one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main WHERE ID_Mask = 'AAAABBBB'"), 2);
  QSqlQuery last = dm().database().exec(QStringLiteral("SELECT LP_MAIN, numer_kolejny FROM tmp_proc WHERE ID_STEROWNIKA = ?"),
                                        {controller_});
  ASSERT_TRUE(last.next());
  EXPECT_EQ(last.value(1).toInt(), 2);
  QSqlQuery first = dm().database().exec(QStringLiteral(
      "SELECT DataGodzina, KoniecDT, Id_procesu, NrProgramu, AlarmStatus FROM pro_main ORDER BY Lp LIMIT 1"));
  ASSERT_TRUE(first.next());
  EXPECT_TRUE(first.value(0).toString().startsWith("2026-12-13 06:00:00"));
  EXPECT_TRUE(first.value(1).toString().startsWith("2026-12-13 06:06:00"));  // the end sample's time
  EXPECT_EQ(first.value(2).toString(), "20261213");
  EXPECT_EQ(first.value(3).toInt(), 7);
  EXPECT_EQ(first.value(4).toInt(), 1);
  QSqlQuery end = dm().database().exec(QStringLiteral(
      "SELECT DataGodz, TempBatonu, AlarmStatus, CzasCyklu, Temp_Smoke FROM pro_data ORDER BY Lp LIMIT 1 OFFSET 3"));
  ASSERT_TRUE(end.next());
  EXPECT_TRUE(end.value(0).toString().startsWith("2026-12-13 06:06:00"));
  EXPECT_DOUBLE_EQ(end.value(1).toDouble(), 80.0);
  EXPECT_EQ(end.value(2).toInt(), 3);
  EXPECT_TRUE(end.value(3).toString().startsWith("00:06:00"));
  EXPECT_EQ(end.value(4).toInt(), 0);

  for (auto rule : {DuplicateRule::MatchByStoredProcesses, DuplicateRule::MatchByLastProcess}) {
    ASSERT_EQ(import(w.image, rule), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data"), 7);
  }

  RingWriter later;
  process(later, 1, 6, 4, true);
  process(later, 2, 8, 6, true);
  ASSERT_EQ(import(later.image), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data WHERE Lp_main = 2"), 6);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT DataGodz) FROM pro_data WHERE Lp_main = 2"), 6);
}

TEST_F(RegistrationImportTest, BadDumpFilesStoreNothing) {
  RingWriter w;
  process(w, 1, 6, 4, true);
  EXPECT_EQ(import(w.image.left(100)), 303);
  registration::ImportContext ctx;
  ctx.controller = controller_;
  EXPECT_EQ(store::ImportDumpFile(dm(), nullptr, dir_.path("none.log"), DuplicateRule::MatchByLastProcess, ctx), 303);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 0);
}

TEST_F(RegistrationImportTest, OlderModelPagesContinueAcrossCalls) {
  QByteArray page(264, '\xFF');
  const int head[] = {15, 0, 26, 12, 13, 10, 0, 0, 5, 0, 2, 0, 9, 9};
  for (int i = 0; i < 14; ++i) page[i] = static_cast<char>(head[i]);
  const int first[] = {0x80, 0x02, 0xBC, 0x00, 0x64, 50, 0x84, 0x01, 0x00};  // 70.0, 10.0, 50 %, smoke 25.6
  for (int i = 0; i < 9; ++i) page[17 + i] = static_cast<char>(first[i]);
  registration::PageContext ctx;
  ctx.controller = controller_;
  ASSERT_EQ(store::ImportPage(dm(), page, ctx), 0);
  page[6] = 5;  // the next page starts five minutes later, same process
  page[17 + 6] = 0x04;
  ASSERT_EQ(store::ImportPage(dm(), page, ctx), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 1);
  EXPECT_EQ(count("SELECT Bits FROM pro_main"), 0xB8);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data"), 2);
  EXPECT_EQ(count("SELECT SUM(Temp_Smoke) FROM pro_data"), 512);
  QSqlQuery q = dm().database().exec(QStringLiteral("SELECT CzasCyklu FROM pro_data ORDER BY Lp DESC LIMIT 1"));
  ASSERT_TRUE(q.next());
  EXPECT_TRUE(q.value(0).toString().startsWith("00:00:05")) << q.value(0).toString().toStdString();  // 5 minutes, d:h:m
}

}  // namespace
