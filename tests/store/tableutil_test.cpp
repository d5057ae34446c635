/*
 * Tests the table utility that checks and rebuilds tables of the station database, and the
 * whole-database check built on it. The fixture writes two controllers and five processes of 800
 * samples each, which makes 4000 pro_data rows. It then closes the module and every connection of
 * the thread, so the utility and the helpers open the file alone. Each test damages the file
 * through a one-off connection, by overwriting a page, dropping an index, setting a counter back
 * or forcing in a duplicate. It then checks that verify names the damage and that rebuild or
 * repair restores the table without losing readable rows, comparing rows by rowid before and
 * after.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "store/engine/database.h"
#include "store/tableutil/checktables.h"
#include "store/tableutil/tableutil.h"
#include "tests/store/oneconnection.h"
#include "tests/store/storefixture.h"

namespace {

using store::tableutil::Status;
using store::tableutil::TableUtility;

// A station database with a few thousand samples, let go of by the data
// module, ready to be damaged on purpose.
class TableUtilityTest : public store_testing::ModuleTest {
 protected:
  void SetUp() override {
    auto& m = open();
    controller_ = addController(QStringLiteral("Wędzarnia 1"));
    addController(QStringLiteral("Parzelnia"));
    for (int p = 0; p < 5; ++p) {
      const qint64 lp = addProcess(controller_, at(2026, 12, 1 + p, 6));
      store::Transaction tx(m.database());
      // One transaction per process commits its 800 inserts together.
      for (int i = 0; i < 800; ++i)
        m.database().exec(QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, TempKomory) "
                                         "VALUES (?, ?, ?, ?)"),
                          {lp, QStringLiteral("2026-12-0%1 06:%2:00.000").arg(1 + p).arg(i % 60, 2, 10, QLatin1Char('0')),
                           i, 20.0 + i * 0.1});
      tx.commit();
    }
    // Releasing the module and then the thread's cached connections leaves no handle on the file
    // before the tests damage it.
    dm_.reset();
    store::Database::closeThreadConnections();
  }

  QString file() const { return QDir(dataDir()).filePath(QString::fromLatin1(store::Database::kFileName)); }

  // Each row of a table as one line of text, keyed by its rowid.
  QMap<qint64, QString> rows(const QString& table) {
    store::Database db(dataDir());
    QMap<qint64, QString> out;
    // Column 0 is the rowid: it becomes the key and is left out of the text, and the remaining
    // columns are joined with '|'.
    db.each(QStringLiteral("SELECT rowid, * FROM %1").arg(store::quoted(table)), {}, [&out](const QSqlQuery& q) {
      QStringList values;
      for (int i = 1; i < q.record().count(); ++i) values.append(q.value(i).toString());
      out.insert(q.value(0).toLongLong(), values.join(QLatin1Char('|')));
    });
    // The connection is closed so the helper holds no handle between calls.
    db.closeConnection();
    return out;
  }

  void sql(const QString& statement, const QVariantList& binds = {}) {
    store_testing::execOnce(dataDir(), statement, binds);
  }

  QVariant scalar(const QString& statement, const QVariantList& binds = {}) {
    return store_testing::scalarOnce(dataDir(), statement, binds);
  }

  // Overwrites one page of the file with noise, as a write cut off by a
  // power failure may leave it. The log is folded into the file first so
  // that the page on disk is the page read.
  void spoilPage(int page) {
    // Page numbers start at 1, so page p begins at (p-1) times the page size.
    sql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const int pageSize = scalar(QStringLiteral("PRAGMA page_size")).toInt();
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(static_cast<qint64>(page - 1) * pageSize));
    QByteArray noise(pageSize, '\0');
    // The pattern is fixed, so the damage is the same on every run.
    for (int i = 0; i < pageSize; ++i) noise[i] = static_cast<char>((i * 7919 + 13) & 0xff);
    ASSERT_EQ(f.write(noise), pageSize);
  }

  int leafPage(const QString& table, int nth) {
    // Reads SQLite's dbstat table for the table's leaf pages in page order; nth counts from 0.
    return scalar(QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno "
                                 "LIMIT 1 OFFSET ?"),
                  {table, nth})
        .toInt();
  }

  int controller_ = 0;
};

TEST_F(TableUtilityTest, ASpoiltPageOfSamplesCostsOnlyItsOwnRows) {
  const QMap<qint64, QString> before = rows(QStringLiteral("pro_data"));
  // This counter value must survive the rebuild, so that no key is handed out again.
  const qint64 handedOut =
      scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'pro_data'")).toLongLong();
  const int page = leafPage(QStringLiteral("pro_data"), 10);
  // Page 1 holds the file header and the schema, so the spoilt page must lie beyond it.
  ASSERT_GT(page, 1);
  spoilPage(page);

  TableUtility util(dataDir());
  const auto v = util.verify(QStringLiteral("pro_data"));
  EXPECT_TRUE(v.damaged());
  EXPECT_TRUE(v.rebuildable()) << v.problems.join(QLatin1Char('\n')).toStdString();
  for (const QString& p : v.problems) EXPECT_FALSE(p.startsWith(QLatin1String("***"))) << p.toStdString();
  // The damage stays within pro_data, and pro_main still verifies clean.
  EXPECT_EQ(util.verify(QStringLiteral("pro_main")).status, Status::NoErrors);

  QList<int> phases;
  const auto r = util.rebuild(QStringLiteral("pro_data"),
                              [&phases](store::tableutil::Phase p, int) { phases.append(static_cast<int>(p)); });
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_TRUE(r.warning.isEmpty()) << r.warning.toStdString();
  // Dropping the table meets the spoilt page too: its description was taken
  // out instead, and the file compacted.
  EXPECT_TRUE(r.descriptionRemoved);
  EXPECT_TRUE(phases.contains(8));
  EXPECT_EQ(util.verify(QStringLiteral("pro_data")).status, Status::NoErrors);
  EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

  // What was readable is there, unchanged; what is gone lay on the one page.
  const QMap<qint64, QString> after = rows(QStringLiteral("pro_data"));
  qint64 missing = 0, firstMissing = -1, lastMissing = -1;
  for (auto it = before.cbegin(); it != before.cend(); ++it) {
    if (after.contains(it.key())) {
      EXPECT_EQ(after.value(it.key()), it.value()) << it.key();
    } else {
      ++missing;
      if (firstMissing < 0) firstMissing = it.key();
      lastMissing = it.key();
    }
  }
  EXPECT_EQ(after.size() + missing, before.size());
  EXPECT_GT(missing, 0);
  // The lost rowids form one unbroken run, which is what a single leaf page of a rowid table
  // holds.
  EXPECT_EQ(lastMissing - firstMissing + 1, missing) << "the lost rows are one run: one page";
  EXPECT_LT(missing, 200);
  // Copied plus unreadable rows account for every row that was there before.
  EXPECT_EQ(r.rowsCopied, after.size());
  EXPECT_EQ(r.rowsUnreadable, missing);
  // The key and the index are back, and no number is handed out twice.
  EXPECT_EQ(scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'pro_data'")).toLongLong(), handedOut);
  // Exactly one index on pro_data exists again.
  EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'pro_data'"))
                .toInt(),
            1);
}

TEST_F(TableUtilityTest, ADroppedIndexIsFoundAndMadeAgainWithEveryRow) {
  const QMap<qint64, QString> before = rows(QStringLiteral("pro_data"));
  sql(QStringLiteral("DROP INDEX %1")
          .arg(store::quoted(store::physicalIndexName(QStringLiteral("pro_data"), QStringLiteral("Lp_main")))));
  TableUtility util(dataDir());
  const auto v = util.verify(QStringLiteral("pro_data"));
  // A missing index gives the status Complete, not CannotRebuild, and the first problem names the
  // index.
  EXPECT_EQ(v.status, Status::Complete);
  ASSERT_FALSE(v.problems.isEmpty());
  EXPECT_TRUE(v.problems.first().contains(QStringLiteral("Brak indeksu Lp_main"))) << v.problems.first().toStdString();

  const auto r = util.rebuild(QStringLiteral("pro_data"));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_FALSE(r.descriptionRemoved);
  EXPECT_EQ(r.rowsUnreadable, 0);
  EXPECT_EQ(util.verify(QStringLiteral("pro_data")).status, Status::NoErrors);
  // A rebuild after an index drop loses nothing: every row matches by rowid.
  EXPECT_EQ(rows(QStringLiteral("pro_data")), before);
}

TEST_F(TableUtilityTest, ARowWrittenByAnotherProgramDuringTheReadOutIsNotLost) {
  sql(QStringLiteral("DROP INDEX %1")
          .arg(store::quoted(store::physicalIndexName(QStringLiteral("pro_data"), QStringLiteral("Lp_main")))));
  TableUtility util(dataDir());
  int writes = 0;
  const auto r = util.rebuild(QStringLiteral("pro_data"), [&](store::tableutil::Phase, int percent) {
    // Another program commits half-way through the first read-out, to a
    // row read out already.
    if (percent >= 50 && writes++ == 0) sql(QStringLiteral("UPDATE pro_data SET NrCyklu = 9999 WHERE Lp = 1"));
  });
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_GT(writes, 0);
  EXPECT_EQ(scalar(QStringLiteral("SELECT NrCyklu FROM pro_data WHERE Lp = 1")).toInt(), 9999);
  // All 4000 rows are copied, and none is lost to the interruption.
  EXPECT_EQ(r.rowsCopied, 4000);

  // A program that keeps writing is waited out no longer than three read-outs.
  sql(QStringLiteral("DROP INDEX %1")
          .arg(store::quoted(store::physicalIndexName(QStringLiteral("pro_data"), QStringLiteral("Lp_main")))));
  // lastPercent starts at 100, so the first progress call of each read-out, which is lower, counts
  // as a new read-out and inserts a row. Every read-out therefore sees a change.
  int lastPercent = 100;
  const auto busy = util.rebuild(QStringLiteral("pro_data"), [&](store::tableutil::Phase, int percent) {
    if (percent < lastPercent) sql(QStringLiteral("INSERT INTO pro_data (Lp_main, NrCyklu) VALUES (1, 1)"));
    lastPercent = percent;
  });
  EXPECT_FALSE(busy.ok);
  EXPECT_TRUE(busy.error.contains(QStringLiteral("inny program"))) << busy.error.toStdString();
  // The abandoned rebuild leaves the table as it was, and its single problem is still the missing
  // index.
  EXPECT_EQ(util.verify(QStringLiteral("pro_data")).problems.size(), 1) << "left as it was: only its index missing";
}

TEST_F(TableUtilityTest, ACounterSetBackIsFoundAndSetToTheLargestKey) {
  // The five processes make 5 the largest key of pro_main, so a counter of 2 is behind.
  sql(QStringLiteral("UPDATE sqlite_sequence SET seq = 2 WHERE name = 'pro_main'"));
  TableUtility util(dataDir());
  const auto v = util.verify(QStringLiteral("pro_main"));
  EXPECT_EQ(v.status, Status::Complete);
  EXPECT_TRUE(v.problems.join(QLatin1Char(' ')).contains(QStringLiteral("Licznik 2 jest mniejszy od największego klucza 5")));
  const auto c = util.counter(QStringLiteral("pro_main"));
  EXPECT_TRUE(c.behind());
  EXPECT_EQ(c.largestKey, 5);
  const auto repaired = util.repairCounter(QStringLiteral("pro_main"));
  // repairCounter raises the counter to the largest key, 5.
  EXPECT_EQ(repaired.counter, 5);
  EXPECT_FALSE(repaired.behind());
  EXPECT_EQ(util.verify(QStringLiteral("pro_main")).status, Status::NoErrors);

  // A counter ahead of the keys (rows deleted) is left alone.
  sql(QStringLiteral("UPDATE sqlite_sequence SET seq = 40 WHERE name = 'pro_main'"));
  // A counter of 40, ahead of the largest key, is not lowered, so numbers of deleted rows are not
  // handed out again.
  EXPECT_EQ(util.repairCounter(QStringLiteral("pro_main")).counter, 40);
  // A table without an automatic key has no counter.
  EXPECT_FALSE(util.counter(QStringLiteral("tmp_proc")).hasCounter);
}

TEST_F(TableUtilityTest, ARowForcedPastADroppedUniqueIndexIsKeptInTheSideTable) {
  sql(QStringLiteral("DROP INDEX %1")
          .arg(store::quoted(store::physicalIndexName(QStringLiteral("logger"), QStringLiteral("ind_nazwa")))));
  // With the unique name index gone, a second Parzelnia gets in: there are now three rows, two of
  // them with one name.
  sql(QStringLiteral("INSERT INTO logger (NazwaSterow, TypSterow) VALUES ('Parzelnia', 'pvx084r')"));
  const QMap<qint64, QString> before = rows(QStringLiteral("logger"));
  ASSERT_EQ(before.size(), 3);

  TableUtility util(dataDir());
  EXPECT_EQ(util.verify(QStringLiteral("logger")).status, Status::Complete);
  const auto r = util.rebuild(QStringLiteral("logger"));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.rowsCopied, 2);
  // The rebuild creates the unique index again, so the later duplicate is refused and moved to
  // logger_keyviol.
  EXPECT_EQ(r.rowsRefused, 1);
  EXPECT_EQ(r.sideTable, QStringLiteral("logger_keyviol"));
  EXPECT_EQ(util.verify(QStringLiteral("logger")).status, Status::NoErrors);
  // Every row is somewhere: the later duplicate aside, with when it was set aside.
  const QMap<qint64, QString> after = rows(QStringLiteral("logger"));
  EXPECT_EQ(after.size(), 2);
  for (auto it = after.cbegin(); it != after.cend(); ++it) EXPECT_EQ(before.value(it.key()), it.value());
  // Odrzucony records when the row was set aside, and it matches the day of the fixture's fixed
  // clock.
  EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM logger_keyviol WHERE NazwaSterow = 'Parzelnia' "
                                  "AND TypSterow = 'pvx084r' AND Odrzucony LIKE '2024-03-01 %'"))
                .toInt(),
            1);
  // The name is taken again by the key: a second one is refused.
  EXPECT_THROW(sql(QStringLiteral("INSERT INTO logger (NazwaSterow) VALUES ('Parzelnia')")), store::StoreError);
}

TEST_F(TableUtilityTest, WhatCannotBeCheckedIsSaidAndNothingIsCreated) {
  TableUtility util(dataDir());
  const auto missingTable = util.verify(QStringLiteral("nie_ma"));
  EXPECT_EQ(missingTable.status, Status::CannotRebuild);
  EXPECT_FALSE(util.rebuild(QStringLiteral("nie_ma")).ok);

  testing_support::TempDir empty;
  TableUtility none(empty.path());
  // The empty directory holds no database: openError explains why, and nothing can be verified or
  // rebuilt.
  EXPECT_FALSE(none.openError().isEmpty());
  EXPECT_EQ(none.verify(QStringLiteral("pro_data")).status, Status::CannotRebuild);
  EXPECT_FALSE(none.rebuild(QStringLiteral("pro_data")).ok);
  // Checking must not create the database file as a side effect of opening it.
  EXPECT_FALSE(QFileInfo::exists(QDir(empty.path()).filePath(QString::fromLatin1(store::Database::kFileName))));
}

}  // namespace

namespace {

TEST_F(TableUtilityTest, TheDatabaseCheckRebuildsOnlyWhatIsDamagedAndLeavesTheUsersAlone) {
  const QMap<qint64, QString> samples = rows(QStringLiteral("pro_data"));
  sql(QStringLiteral("DROP INDEX %1")
          .arg(store::quoted(store::physicalIndexName(QStringLiteral("pro_data"), QStringLiteral("Lp_main")))));
  sql(QStringLiteral("UPDATE sqlite_sequence SET seq = 2 WHERE name = 'pro_main'"));

  QStringList messages;
  QList<std::pair<int, int>> overall;
  store::tableutil::CheckEvents events;
  events.message = [&messages](const QString& m) { messages.append(m); };
  events.overall = [&overall](int done, int count) { overall.append({done, count}); };
  // checkTables goes over every table except the ones named; "OPER" is matched without regard to
  // case and listed in lowercase in leftOut.
  const auto report = store::tableutil::checkTables(dataDir(), {QStringLiteral("OPER")}, events);

  ASSERT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
  EXPECT_TRUE(report.ok()) << report.text().toStdString();
  EXPECT_EQ(report.leftOut, QStringList{QStringLiteral("oper")});
  // Two tables are damaged, pro_data by its dropped index and pro_main by its counter, and both
  // are repaired.
  EXPECT_EQ(report.damaged(), 2);
  EXPECT_EQ(report.repaired(), 2);
  for (const auto& t : report.tables) {
    EXPECT_NE(t.table, QStringLiteral("oper"));
    // The counter alone is set right; only the table that lost its index is rebuilt.
    EXPECT_EQ(t.rebuilt, t.table == QStringLiteral("pro_data")) << t.table.toStdString();
  }
  ASSERT_FALSE(overall.isEmpty());
  // Overall progress ends with done equal to count, and count is the number of tables checked.
  EXPECT_EQ(overall.last().first, overall.last().second);
  EXPECT_EQ(overall.last().second, report.tables.size());
  EXPECT_EQ(messages.count(QStringLiteral("OK.")), 1);
  EXPECT_EQ(messages.count(QStringLiteral("Weryfikacja zakończona sukcesem.")), report.tables.size());
  const QString text = report.text();
  EXPECT_TRUE(text.contains(QStringLiteral("uszkodzone: 2, naprawione: 2"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("pro_main: licznik 2 ustawiony na 5"))) << text.toStdString();
  // The rebuilt line counts every sample, 4000 here.
  EXPECT_TRUE(text.contains(QStringLiteral("pro_data: przebudowana, wierszy %1").arg(samples.size())))
      << text.toStdString();
  EXPECT_EQ(rows(QStringLiteral("pro_data")), samples);
}

}  // namespace
