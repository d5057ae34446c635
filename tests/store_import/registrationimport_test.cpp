// The registration import against the real process tables.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "store/import/registrationimport.h"
#include "tests/registration/pagewriter.h"
#include "tests/registration/ringwriter.h"
#include "tests/store/storefixture.h"

using registration::DuplicateRule;
using testing_support::PageWriter;
using testing_support::RingWriter;

namespace {

// Each test opens a store in identifier mode 1 with one controller, whose type text matches the
// one the dump imports pass.
class RegistrationImportTest : public store_testing::ModuleTest {
 protected:
  void SetUp() override {
    open(withIdMode(1));
    controller_ = addController(QStringLiteral("Komora 1"), QStringLiteral("TYP: pvx372"));
  }

  // Writes image as dump.log in the test directory and imports it; controller 0 means the
  // fixture's own. The tests read 0 as success and 303 as a file refused.
  int import(const QByteArray& image, DuplicateRule rule = DuplicateRule::MatchByLastProcess, int controller = 0) {
    const QString file = dir_.path(QStringLiteral("dump.log"));
    testing_support::writeFile(file, image);
    registration::ImportContext ctx;
    ctx.controller = controller ? controller : controller_;
    ctx.typeText = QStringLiteral("TYP: pvx372");
    return store::ImportDumpFile(dm(), nullptr, file, rule, ctx);
  }

  qint64 count(const QString& sql) { return dm().database().scalar(sql).toLongLong(); }

  // Appends one process to the ring: a header with seq and the date, a cycle at hour:00 with
  // interval 2, event 1, then samples. Their second value, stored as TempBatonu, counts up from
  // 10. ended adds event 3 and one more sample with 80.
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
  // Process 1 ends and is stored as four rows, the last being its end sample at 06:06. Process 2
  // still runs with three rows, seven in all.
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

  // Importing the same image again under either duplicate rule adds neither a process nor a row.
  for (auto rule : {DuplicateRule::MatchByStoredProcesses, DuplicateRule::MatchByLastProcess}) {
    ASSERT_EQ(import(w.image, rule), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data"), 7);
  }

  // The next download: process 2 has three more samples and its end. It is continued in place with
  // six rows at six distinct times, and no third process appears.
  RingWriter later;
  process(later, 1, 6, 4, true);
  process(later, 2, 8, 6, true);
  ASSERT_EQ(import(later.image), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data WHERE Lp_main = 2"), 6);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT DataGodz) FROM pro_data WHERE Lp_main = 2"), 6);
}

// A dump cut to its first 100 bytes and a file that does not exist both give 303 and leave the
// tables empty.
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
  // An older model page is built by hand: 264 bytes of 0xFF, a header in the first 14 and one
  // sample record from byte 17. Imported a second time with only a header byte and one sample byte
  // changed, it continues the same process.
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
  // Both samples carry the same smoke bytes, so the sum is twice one stored value: 2 × 256.
  EXPECT_EQ(count("SELECT SUM(Temp_Smoke) FROM pro_data"), 512);
  QSqlQuery q = dm().database().exec(QStringLiteral("SELECT CzasCyklu FROM pro_data ORDER BY Lp DESC LIMIT 1"));
  ASSERT_TRUE(q.next());
  EXPECT_TRUE(q.value(0).toString().startsWith("00:00:05")) << q.value(0).toString().toStdString();  // 5 minutes, d:h:m
}

// What the tables hold of a process: its samples' times and events, and its end.
QStringList rowsOf(store::Database& db, qint64 lp) {
  QStringList out;
  // mid(11, 5) keeps the hours and minutes of the stored time, so "2026-12-13 06:04:00" with
  // status 3 becomes "06:04/3".
  QSqlQuery q = db.exec(QStringLiteral("SELECT DataGodz, AlarmStatus FROM pro_data WHERE Lp_main = ? ORDER BY Lp"), {lp});
  while (q.next()) out.append(q.value(0).toString().mid(11, 5) + QLatin1Char('/') + q.value(1).toString());
  return out;
}

// A second controller imports its own process between two downloads from the first. The end sample
// in the first controller's later ring must still join process 1 and leave process 2 as it was.
TEST_F(RegistrationImportTest, AnEndSampleIsStoredAlsoWhenAnotherControllerImportedBetween) {
  const int other = addController(QStringLiteral("Komora 2"), QStringLiteral("TYP: pvx372"));
  RingWriter running;
  process(running, 1, 6, 3, false);
  ASSERT_EQ(import(running.image), 0);
  RingWriter second;
  process(second, 5, 9, 2, false);
  ASSERT_EQ(import(second.image, DuplicateRule::MatchByLastProcess, other), 0);

  RingWriter ended = running;  // the first controller's ring, kept, with the end
  ended.event(3);
  ended.sample(41, 80, 71);
  ASSERT_EQ(import(ended.image), 0);
  EXPECT_EQ(rowsOf(dm().database(), 1), (QStringList{"06:00/1", "06:02/0", "06:04/3"}));
  EXPECT_TRUE(dm().database().scalar("SELECT KoniecDT FROM pro_main WHERE Lp = 1").toString().startsWith(
      "2026-12-13 06:04:00"));
  EXPECT_EQ(rowsOf(dm().database(), 2), (QStringList{"09:00/1", "09:02/0"}));
}

TEST_F(RegistrationImportTest, AnOlderProcessLeftInAWrappedRingNeverJoinsTheNewestNorDoublesIt) {
  // The newest process follows the end of an older one at the ring's start;
  // past the write position the older one's earlier records (its header
  // overwritten): a cycle record, a restart and samples of the day before.
  RingWriter w;
  RingWriter::Cycle old;
  old.day = 12;
  old.hour = 20;
  w.cycle(old);
  w.event(8);
  for (int i = 0; i < 10; ++i) w.sample(40, 50, 70);
  process(w, 2, 8, 4, false);
  w.at += 8;
  old.hour = 18;
  w.cycle(old);
  w.event(8);
  for (int i = 0; i < 30; ++i) w.sample(40, 50, 70);

  // Three imports of the same wrapped ring each leave one process, the newest, with four rows from
  // 08:00 and no end time. The older records before and after it add nothing.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(import(w.image), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 1);
    EXPECT_EQ(rowsOf(dm().database(), 1), (QStringList{"08:00/1", "08:02/0", "08:04/0", "08:06/0"}));
    EXPECT_TRUE(dm().database().scalar("SELECT KoniecDT FROM pro_main WHERE Lp = 1").isNull());
  }
}

TEST_F(RegistrationImportTest, AStoreFailureEndsTheImportWithNothingOfTheFileStored) {
  RingWriter w;
  process(w, 1, 6, 4, true);
  process(w, 2, 8, 3, false);
  // The disk gives out at the sixth sample.
  dm().database().exec(QStringLiteral("CREATE TRIGGER full_disk BEFORE INSERT ON pro_data WHEN NEW.TempBatonu = 11 "
                                      "AND NEW.DataGodz > '2026-12-13 07' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  // The trigger matches only a sample with TempBatonu 11 later than '2026-12-13 07' in text order,
  // which is process 2's sample at 08:02. Process 1's sample with 11 at 06:02 goes in, yet the
  // throw must take back every row of the file, tmp_proc included.
  EXPECT_THROW(import(w.image), store::StoreError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM tmp_proc"), 0);

  dm().database().exec(QStringLiteral("DROP TRIGGER full_disk"));
  ASSERT_EQ(import(w.image), 0);  // the file kept is imported whole later
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data"), 7);
}

TEST_F(RegistrationImportTest, APageThatDoesNotGoInWholeLeavesNothing) {
  PageWriter page(0, 2);
  page.sample(0x84, 700, 100, 50, 0);
  page.sample(0x04, 701, 100, 50, 0);
  page.sample(0x04, 702, 100, 50, 0);
  registration::PageContext ctx;
  ctx.controller = controller_;

  // The trigger refuses a row of this page, so ImportPage must report kImportPageFailed and keep
  // none of the page's rows.
  dm().database().exec(QStringLiteral("CREATE TRIGGER full_disk BEFORE INSERT ON pro_data WHEN NEW.TempKomory > 70.15 "
                                      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  EXPECT_EQ(store::ImportPage(dm(), page.bytes, ctx), registration::kImportPageFailed);
  dm().database().exec(QStringLiteral("DROP TRIGGER full_disk"));
  std::atomic<bool> interrupt{true};  // "Przerwij" while the page goes in
  ctx.interrupt = &interrupt;
  // With interrupt already set, the page is given up as failed as well, and again nothing is kept.
  EXPECT_EQ(store::ImportPage(dm(), page.bytes, ctx), registration::kImportPageFailed);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data"), 0);

  interrupt = false;
  // Once the flag is cleared, the same page goes in with all three samples.
  ASSERT_EQ(store::ImportPage(dm(), page.bytes, ctx), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data"), 3);
}

TEST_F(RegistrationImportTest, AnOlderModelPageReadAgainAfterANewerProcessIsNotStoredTwice) {
  registration::PageContext ctx;
  ctx.controller = controller_;
  PageWriter first(0, 2, 0x0101);  // process 257 from 10:00
  first.sample(0x84, 700, 100, 50, 0);
  first.sample(0x04, 701, 100, 50, 0);
  ASSERT_EQ(store::ImportPage(dm(), first.bytes, ctx), 0);
  PageWriter next(30, 2, 0x0102);  // process 258 from 10:30: now the controller's newest
  next.sample(0x84, 710, 100, 50, 0);
  ASSERT_EQ(store::ImportPage(dm(), next.bytes, ctx), 0);
  // The first page read again (its read position was not moved on).
  ASSERT_EQ(store::ImportPage(dm(), first.bytes, ctx), 0);
  // Reading the older page again after the newer process adds no process and no row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_data"), 3);
}

// A date the calendar does not have is stored as 2000-01-01 00:00. Later downloads of the same
// ring still find this process and add only its new samples, under either duplicate rule.
TEST_F(RegistrationImportTest, AProcessWithAnImpossibleDateIsStoredAt2000AndContinued) {
  // The controller's clock was set to 30 February; the process is real.
  const auto ring = [](int samples) {
    RingWriter w;
    w.header(4, "20261213");
    RingWriter::Cycle c;
    c.month = 2;
    c.day = 30;
    c.interval = 2;
    w.cycle(c);
    w.event(1);
    for (int i = 0; i < samples; ++i) w.sample(40, 10 + i, 70);
    return w;
  };
  ASSERT_EQ(import(ring(3).image), 0);
  ASSERT_EQ(import(ring(5).image), 0);  // the next download: two more samples
  for (auto rule : {DuplicateRule::MatchByStoredProcesses, DuplicateRule::MatchByLastProcess})
    ASSERT_EQ(import(ring(5).image, rule), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pro_main"), 1);
  EXPECT_TRUE(dm().database().scalar("SELECT DataGodzina FROM pro_main").toString().startsWith("2000-01-01 00:00:00"));
  EXPECT_EQ(rowsOf(dm().database(), 1), (QStringList{"00:00/1", "00:02/0", "00:04/0", "00:06/0", "00:08/0"}));
}

}  // namespace
