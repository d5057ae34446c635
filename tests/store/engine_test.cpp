// The dataset over SQLite: ordering across windows with nulls and equal
// keys, random access, edits, key violations, filters, master/detail,
// events, and one connection per thread.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <functional>

#include "store/engine/database.h"
#include "store/engine/dataset.h"
#include "store/engine/datasetmodel.h"
#include "store/engine/sqlvalue.h"
#include "store/schema/ddl.h"
#include "tests/support/testdirs.h"

using namespace store;

namespace {

TableDef probeTable() {
  // Name is Alpha with width 5, so longer text is cut to five characters. Code is the only field
  // with the last flag set, and an append without it fails as a required field. ind_name is unique
  // and ind_grp is not.
  return {QStringLiteral("probe"),
          {{QStringLiteral("Id"), FieldKind::AutoInc},
           {QStringLiteral("Name"), FieldKind::Alpha, 5},
           {QStringLiteral("Grp"), FieldKind::Long},
           {QStringLiteral("Stamp"), FieldKind::Timestamp},
           {QStringLiteral("Span"), FieldKind::Time},
           {QStringLiteral("Val"), FieldKind::Number},
           {QStringLiteral("Flag"), FieldKind::Logical},
           {QStringLiteral("Code"), FieldKind::Short, 0, true}},
          {QStringLiteral("Id")},
          {{QStringLiteral("ind_name"), {QStringLiteral("Name")}, true},
           {QStringLiteral("ind_grp"), {QStringLiteral("Grp")}, false}}};
}

class EngineTest : public ::testing::Test {
 protected:
  // dir_ is declared before db_, so the directory exists when the database opens in it. The probe
  // table is created afresh for every test.
  EngineTest() : db_(dir_.path()) { ddl::createTable(db_, probeTable()); }

  // n rows: Grp cycles through null, 3, 1, 2 so the order has nulls and
  // long runs of equal keys.
  void fill(int n) {
    // A single transaction covers the whole fill, so hundreds of inserts commit once.
    Transaction tx(db_);
    for (int i = 1; i <= n; ++i) {
      // Traced through: i=1 gives 7%3+1=2, i=2 gives 3, i=3 gives 1, and i=4 gives null.
      const QVariant grp = i % 4 == 0 ? QVariant() : QVariant((i * 7) % 3 + 1);
      db_.exec(QStringLiteral("INSERT INTO probe (Name, Grp, Code) VALUES (?, ?, 0)"),
               {QStringLiteral("n%1").arg(i), grp});
    }
    tx.commit();
  }

  // Ids in the order the engine gives for (Grp, Id), nulls first.
  QList<qint64> expectedByGroup() {
    QList<qint64> out;
    // "Grp IS NOT NULL" is 0 for nulls, so null rows sort before every group. Id breaks ties
    // inside a group.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT Id FROM probe ORDER BY Grp IS NOT NULL, Grp, Id"));
    while (q.next()) out.append(q.value(0).toLongLong());
    return out;
  }

  static QList<qint64> forward(Dataset& ds) {
    QList<qint64> ids;
    for (ds.first(); !ds.eof(); ds.next()) ids.append(ds.value(QStringLiteral("Id")).toLongLong());
    return ids;
  }
  static QList<qint64> backward(Dataset& ds) {
    QList<qint64> ids;
    // prepend builds the backward walk in forward order, so both walks compare against the same
    // list.
    for (ds.last(); !ds.bof(); ds.prior()) ids.prepend(ds.value(QStringLiteral("Id")).toLongLong());
    return ids;
  }

  testing_support::TempDir dir_;
  Database db_;
};

TEST_F(EngineTest, WalksEveryRowInIndexOrderAcrossWindowsBothWays) {
  // Three full windows plus 17 rows cross every window boundary and end in a partial window.
  fill(3 * Dataset::kWindow + 17);
  Dataset ds(db_, QStringLiteral("probe"));
  ds.setIndexName(QStringLiteral("ind_grp"));
  ds.open();
  const QList<qint64> expected = expectedByGroup();
  EXPECT_EQ(forward(ds), expected);
  EXPECT_EQ(backward(ds), expected);
  EXPECT_EQ(ds.recordCount(), expected.size());
}

TEST_F(EngineTest, RandomAccessFromEitherEndMatchesTheOrder) {
  fill(700);
  Dataset ds(db_, QStringLiteral("probe"));
  ds.setIndexName(QStringLiteral("ind_grp"));
  ds.open();
  const QList<qint64> expected = expectedByGroup();
  // The offsets are taken near both ends and on either side of the middle, 349 and 351 of 700. At
  // 690 only min(20, 10) = 10 rows remain.
  for (int offset : {0, 123, 349, 351, 650, 690}) {
    const auto rows = ds.readRange(offset, 20);
    ASSERT_EQ(static_cast<int>(rows.size()), std::min(20, 700 - offset)) << offset;
    // Each returned rowid is compared with an Id, since Id is the AutoInc key.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].rowid, expected[offset + static_cast<int>(i)]) << offset;
  }
  DatasetModel model(ds, {QStringLiteral("Id"), QStringLiteral("Name")});
  EXPECT_EQ(model.rowCount(), 700);
  EXPECT_EQ(model.data(model.index(699, 0)).toLongLong(), expected.last());
  // Ids follow insertion order and names are "n" plus the insertion number, so the first row's
  // name is n<Id>.
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("n%1").arg(expected.first()));
  // Every row in its place across the model's windows, which are counted
  // from the nearer end: read from the end back, as the list opens and is
  // scrolled up, then forward in steps.
  for (int r = 699; r >= 0; --r) ASSERT_EQ(model.data(model.index(r, 0)).toLongLong(), expected[r]) << r;
  for (int r = 0; r < 700; r += 7) ASSERT_EQ(model.data(model.index(r, 0)).toLongLong(), expected[r]) << r;
  // locate also moves the model's current row. recNo counts from 1 (401), while the model row
  // counts from 0 (400).
  ASSERT_TRUE(ds.locate({QStringLiteral("Id")}, {expected[400]}));
  EXPECT_EQ(ds.recNo(), 401);
  EXPECT_EQ(model.currentRow(), 400);
}

TEST_F(EngineTest, LocateBookmarkAndFindKey) {
  fill(50);
  Dataset ds(db_, QStringLiteral("probe"));
  ds.open();
  // The field is given as "name", lower case, and still matches Name.
  ASSERT_TRUE(ds.locate({QStringLiteral("name")}, {QStringLiteral("n17")}));
  const auto mark = ds.bookmark();
  // No index is set, so rows follow Id. last() lands on Id 50, and next() after the bookmark gives
  // n18.
  ds.last();
  EXPECT_EQ(ds.asInt(QStringLiteral("Id")), 50);
  ASSERT_TRUE(ds.gotoBookmark(mark));
  EXPECT_EQ(ds.text(QStringLiteral("Name")), QStringLiteral("n17"));
  ds.next();
  EXPECT_EQ(ds.text(QStringLiteral("Name")), QStringLiteral("n18"));
  EXPECT_FALSE(ds.locate({QStringLiteral("Name")}, {QStringLiteral("nope")}));
  EXPECT_EQ(ds.text(QStringLiteral("Name")), QStringLiteral("n18")) << "a failed locate keeps the position";
  // With no index name, findKey searches the primary key Id: 30 finds n30.
  ASSERT_TRUE(ds.findKey({30}));
  EXPECT_EQ(ds.text(QStringLiteral("Name")), QStringLiteral("n30"));
}

TEST_F(EngineTest, FieldsKeepTheirKindAndAlphaWidth) {
  Dataset ds(db_, QStringLiteral("probe"));
  ds.open();
  ds.append();
  ds.setValue(QStringLiteral("Name"), QStringLiteral("abcdefgh"));
  ds.setDateTime(QStringLiteral("Stamp"), DateTime::fromParts(2024, 3, 1, 23, 59, 58, 250).value());
  // The value is 29 min 30 s, or 1,770,000 ms, plus two whole days.
  ds.setTimeMs(QStringLiteral("Span"), (29 * 60 + 30) * 1000 + DateTime::kMsPerDay * 2);
  ds.setValue(QStringLiteral("Val"), QStringLiteral("12.5"));
  ds.setValue(QStringLiteral("Flag"), true);
  ds.setValue(QStringLiteral("Code"), -7);
  ds.post();
  // refresh rereads the row from the table, so the checks below see stored values rather than the
  // edit buffer.
  ds.refresh();
  EXPECT_EQ(ds.text(QStringLiteral("Name")), QStringLiteral("abcde"));
  EXPECT_EQ(ds.asDateTime(QStringLiteral("Stamp"))->ms(), DateTime::fromParts(2024, 3, 1, 23, 59, 58, 250)->ms());
  EXPECT_EQ(ds.text(QStringLiteral("Span")), QStringLiteral("00:29:30")) << "whole days are dropped from a time";
  EXPECT_DOUBLE_EQ(ds.asDouble(QStringLiteral("Val")), 12.5);
  EXPECT_TRUE(ds.asBool(QStringLiteral("Flag")));
  EXPECT_EQ(ds.asInt(QStringLiteral("Code")), -7);
  EXPECT_TRUE(ds.isNull(QStringLiteral("Grp")));

  ds.edit();
  struct Bad {
    const char* field;
    QVariant value;
  };
  // The rejects are text for a Long field, 40000 for a Short field, a decimal comma for a Number
  // field, and 30 February. Each must throw WrongFieldType from setValue itself, not later at
  // post.
  for (const Bad& b : {Bad{"Grp", QStringLiteral("x12")}, Bad{"Code", 40000}, Bad{"Val", QStringLiteral("1,5")},
                       Bad{"Stamp", QStringLiteral("2024-02-30")}}) {
    try {
      ds.setValue(QString::fromLatin1(b.field), b.value);
      ADD_FAILURE() << b.field << " accepted " << b.value.toString().toStdString();
    } catch (const StoreError& e) {
      EXPECT_EQ(e.kind(), StoreError::Kind::WrongFieldType) << b.field;
    }
  }
  // After cancel the dataset is back in browse, where setValue throws NotEditing.
  ds.cancel();
  try {
    ds.setValue(QStringLiteral("Grp"), 1);
    ADD_FAILURE() << "a field was set in browse state";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), StoreError::Kind::NotEditing);
  }
}

TEST_F(EngineTest, KeyViolationsCarryTheEngineTextsAndKeepTheEdit) {
  fill(3);
  Dataset ds(db_, QStringLiteral("probe"));
  ds.open();
  QString handlerSaw;
  // The handler receives the error, and post still throws it to the caller afterwards.
  ds.onPostError = [&](Dataset&, StoreError& e) { handlerSaw = e.text(); };
  struct Case {
    const char* field;
    QVariant value;
    const char* text;
  };
  for (const Case& c :
       {Case{"Name", QStringLiteral("n2"), "Key violation.\r\nIndex: ind_name"}, Case{"Id", 3, "Key violation."}}) {
    ds.append();
    ds.setValue(QStringLiteral("Code"), 1);
    if (QString::fromLatin1(c.field) != QLatin1String("Name"))
      ds.setValue(QStringLiteral("Name"), QStringLiteral("new"));
    ds.setValue(QString::fromLatin1(c.field), c.value);
    try {
      ds.post();
      ADD_FAILURE() << c.field;
    } catch (const StoreError& e) {
      EXPECT_EQ(e.text(), QString::fromLatin1(c.text));
      EXPECT_EQ(e.kind(), StoreError::Kind::KeyViolation);
    }
    EXPECT_EQ(handlerSaw, QString::fromLatin1(c.text));
    // A failed post keeps the insert state and the values entered, so the user can correct them.
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    EXPECT_EQ(ds.value(QString::fromLatin1(c.field)),
              c.value.toString() == QLatin1String("3") ? QVariant(3LL) : c.value);
    ds.cancel();
  }
  ds.append();
  // Code is left unset, so post names it as the required field.
  ds.setValue(QStringLiteral("Name"), QStringLiteral("nocode"));
  try {
    ds.post();
    ADD_FAILURE() << "a required field was left empty";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Field value required.\r\nField: Code"));
  }
  ds.cancel();
  // None of the failed rows were stored; the count is still 3.
  EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(EngineTest, EventsRunInOrderAndAbortedLeavesEverythingAsItWas) {
  fill(2);
  Dataset ds(db_, QStringLiteral("probe"));
  ds.open();
  QStringList seen;
  ds.beforeInsert = [&](Dataset&) { seen << QStringLiteral("beforeInsert"); };
  ds.afterInsert = [&](Dataset& d) {
    seen << QStringLiteral("afterInsert");
    d.setValue(QStringLiteral("Code"), 5);
  };
  ds.beforePost = [&](Dataset& d) {
    seen << QStringLiteral("beforePost");
    // Aborted from beforePost stops the post and leaves the row in insert state.
    if (d.text(QStringLiteral("Name")) == QLatin1String("no")) throw Aborted();
  };
  ds.afterPost = [&](Dataset&) { seen << QStringLiteral("afterPost"); };
  ds.beforeDelete = [&](Dataset& d) {
    if (d.text(QStringLiteral("Name")) == QLatin1String("n1")) throw Aborted();
  };
  ds.append();
  ds.setValue(QStringLiteral("Name"), QStringLiteral("no"));
  EXPECT_THROW(ds.post(), Aborted);
  EXPECT_EQ(ds.state(), Dataset::State::Insert);
  ds.setValue(QStringLiteral("Name"), QStringLiteral("yes"));
  ds.post();
  // Insert events run once for the append. beforePost runs for both attempts, and afterPost only
  // for the one that stored.
  EXPECT_EQ(seen, (QStringList{"beforeInsert", "afterInsert", "beforePost", "beforePost", "afterPost"}));
  // The value afterInsert set survives to the stored row.
  EXPECT_EQ(ds.asInt(QStringLiteral("Code")), 5);
  ds.first();
  // beforeDelete aborts for n1, so nothing is removed.
  EXPECT_THROW(ds.remove(), Aborted);
  EXPECT_EQ(ds.recordCount(), 3);
  ds.next();
  ds.remove();
  EXPECT_EQ(ds.recordCount(), 2);
  // Rows in Id order are n1, n2 and "yes"; removing n2 makes "yes" current.
  EXPECT_EQ(ds.text(QStringLiteral("Name")), QStringLiteral("yes")) << "the next row becomes current";
}

TEST_F(EngineTest, FilterAndMasterDetailFollowTheMaster) {
  fill(40);
  ddl::createTable(db_, {QStringLiteral("detail"),
                         {{QStringLiteral("Owner"), FieldKind::Long}, {QStringLiteral("No"), FieldKind::AutoInc}},
                         {QStringLiteral("No")},
                         {{QStringLiteral("Owner"), {QStringLiteral("Owner")}, false}}});
  {
    Transaction tx(db_);
    for (int owner = 1; owner <= 5; ++owner)
      for (int k = 0; k < owner * 100; ++k) db_.exec(QStringLiteral("INSERT INTO detail (Owner) VALUES (?)"), {owner});
    tx.commit();
  }
  Dataset master(db_, QStringLiteral("probe"));
  master.setFilterCondition(QStringLiteral("Grp = ?"), {2});
  master.open();
  // The filter condition has no effect until setFiltered(true): all 40 rows count.
  EXPECT_EQ(master.recordCount(), 40);
  master.setFiltered(true);
  int filtered = 0;
  for (master.first(); !master.eof(); master.next()) {
    EXPECT_EQ(master.asInt(QStringLiteral("Grp")), 2);
    ++filtered;
  }
  // While filtered, recordCount counts only matching rows.
  EXPECT_EQ(filtered, master.recordCount());
  EXPECT_LT(filtered, 40);
  master.setFiltered(false);

  Dataset detail(db_, QStringLiteral("detail"));
  detail.setIndexName(QStringLiteral("Owner"));
  // The detail shows only rows whose Owner equals the master's current Id.
  detail.setMasterLink(&master, QStringLiteral("Id"), QStringLiteral("Owner"));
  detail.open();
  // The owners are visited out of order, so the detail must follow every master move. Its rows
  // come in No order within an owner.
  for (int owner : {3, 5, 1}) {
    ASSERT_TRUE(master.findKey({owner}));
    int n = 0;
    qint64 previous = 0;
    for (detail.first(); !detail.eof(); detail.next()) {
      EXPECT_EQ(detail.asInt(QStringLiteral("Owner")), owner);
      EXPECT_GT(detail.value(QStringLiteral("No")).toLongLong(), previous);
      previous = detail.value(QStringLiteral("No")).toLongLong();
      ++n;
    }
    EXPECT_EQ(n, owner * 100);
  }
  // A new detail row takes the master's key.
  detail.append();
  // The master sits on Id 1 after the last findKey, so the new row takes Owner 1.
  detail.post();
  EXPECT_EQ(detail.asInt(QStringLiteral("Owner")), 1);
  // Detached, the detail shows every row; attached again, the master's.
  master.disableControls();
  detail.setMasterEnabled(false);
  // Unlinked, the detail shows every row: 1500 plus the appended one.
  EXPECT_EQ(detail.recordCount(), 1501);
  detail.setMasterEnabled(true);
  master.enableControls();
  // Relinked to owner 1: 100 rows plus the new one.
  EXPECT_EQ(detail.recordCount(), 101);
}

TEST_F(EngineTest, EveryThreadHasItsOwnConnection) {
  fill(5);
  QString workerError;
  // The worker uses the same Database object from another thread. Its insert is then visible on
  // the main thread: 5 + 1 = 6 rows.
  QThread* worker = QThread::create([&] {
    try {
      Dataset ds(db_, QStringLiteral("probe"));
      ds.open();
      ds.append();
      ds.setValue(QStringLiteral("Name"), QStringLiteral("wrk"));
      ds.setValue(QStringLiteral("Code"), 1);
      ds.post();
    } catch (const StoreError& e) {
      workerError = e.text();
    }
  });
  worker->start();
  worker->wait();
  delete worker;
  EXPECT_TRUE(workerError.isEmpty()) << workerError.toStdString();
  EXPECT_EQ(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM probe")).toInt(), 6);
  EXPECT_EQ(db_.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

// What another writer (the registration import, on its worker thread with
// its own connection) stores in a row while a window holds that row in edit
// state.
void writeFromAnotherConnection(Database& db, const QString& sql, const QVariantList& binds) {
  QString error;
  QThread* writer = QThread::create([&] {
    try {
      db.exec(sql, binds);
    } catch (const StoreError& e) {
      error = e.text();
    }
    // Run on the writer thread, closeThreadConnections drops the connection before the thread
    // ends.
    Database::closeThreadConnections();
  });
  writer->start();
  writer->wait();
  delete writer;
  // An ASSERT here ends only this helper; the calling test carries on.
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

struct ConcurrentEditCase {
  const char* what;
  // edit receives Grp as read at edit(), before the other writer changed it to 9.
  std::function<void(Dataset&, const QVariant& groupAtEdit)> edit;
  // Stored afterwards: Name, Grp, Val, Flag.
  QString name;
  int group;
  double val;
  int flag;
};

TEST_F(EngineTest, AnEditPostsOnlyTheFieldsItChangedSoAnotherWritersValuesSurvive) {
  // The row starts as n1, Grp 2, Val 1.5, Flag 0. The other writer sets Stamp, Val 42.5 and Grp 9
  // between edit() and post(). A field set to its value at edit, or changed and changed back, is
  // not written, so the other writer's value survives.
  const ConcurrentEditCase cases[] = {
      {"a field the other writer left alone",
       [](Dataset& d, const QVariant&) {
         d.setValue(QStringLiteral("Name"), QStringLiteral("ed"));
         d.setValue(QStringLiteral("Flag"), true);
       },
       QStringLiteral("ed"), 9, 42.5, 1},
      {"a field set to the value it had",
       [](Dataset& d, const QVariant& group) {
         d.setValue(QStringLiteral("Grp"), group);
         d.setValue(QStringLiteral("Name"), QStringLiteral("ed"));
       },
       QStringLiteral("ed"), 9, 42.5, 0},
      {"a field changed and changed back",
       [](Dataset& d, const QVariant&) {
         d.setValue(QStringLiteral("Name"), QStringLiteral("tmp"));
         d.setValue(QStringLiteral("Name"), QStringLiteral("n1"));
       },
       QStringLiteral("n1"), 9, 42.5, 0},
      {"nothing changed, posted all the same", [](Dataset&, const QVariant&) {}, QStringLiteral("n1"), 9, 42.5, 0},
      {"the field the other writer wrote too: the later post wins",
       [](Dataset& d, const QVariant&) { d.setValue(QStringLiteral("Val"), 7.5); }, QStringLiteral("n1"), 9, 7.5, 0},
  };
  for (const ConcurrentEditCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh row with Id 1.
    db_.exec(QStringLiteral("DELETE FROM probe"));
    db_.exec(QStringLiteral("INSERT INTO probe (Id, Name, Grp, Val, Flag, Code) VALUES (1, 'n1', 2, 1.5, 0, 0)"));
    Dataset ds(db_, QStringLiteral("probe"));
    int posted = 0;
    ds.afterPost = [&](Dataset&) { ++posted; };
    ds.open();
    ds.edit();
    const QVariant groupAtEdit = ds.value(QStringLiteral("Grp"));
    writeFromAnotherConnection(
        db_, QStringLiteral("UPDATE probe SET Stamp = '2024-03-01 10:00:00.000', Val = 42.5, Grp = 9 WHERE Id = 1"),
        {});
    c.edit(ds, groupAtEdit);
    ds.post();
    // afterPost runs once even when the post writes no field.
    EXPECT_EQ(posted, 1) << "the post's events run whatever it wrote";
    QSqlQuery q = db_.exec(QStringLiteral("SELECT Name, Grp, Val, Flag, Stamp FROM probe WHERE Id = 1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), c.name);
    EXPECT_EQ(q.value(1).toInt(), c.group);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), c.val);
    EXPECT_EQ(q.value(3).toInt(), c.flag);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("2024-03-01 10:00:00.000"));
    // After the post the dataset shows the stored row, including the other writer's Stamp without
    // milliseconds.
    EXPECT_EQ(ds.text(QStringLiteral("Stamp")), QStringLiteral("2024-03-01 10:00:00"))
        << "the posted row is shown as stored";
  }
}

TEST(SqlValue, TimestampsAndTimesReadBackExactly) {
  const DateTime dt = DateTime::fromParts(2003, 3, 1, 7, 5, 9, 4).value();
  // Milliseconds are written with three digits.
  EXPECT_EQ(sqlvalue::timestampText(dt), QStringLiteral("2003-03-01 07:05:09.004"));
  EXPECT_EQ(sqlvalue::timestamp(sqlvalue::timestampText(dt))->ms(), dt.ms());
  // A date-only text reads as midnight of that day; a day-first text is rejected.
  EXPECT_EQ(sqlvalue::timestamp(QStringLiteral("2003-03-01"))->ms(), dt.date().ms());
  EXPECT_FALSE(sqlvalue::timestamp(QStringLiteral("03-01-2003")));
  // 3,723,004 ms is 3,600,000 + 120,000 + 3,000 + 4 = 01:02:03.004. An hour of 25 is rejected as a
  // time of day.
  EXPECT_EQ(sqlvalue::timeText(3'723'004), QStringLiteral("01:02:03.004"));
  EXPECT_EQ(*sqlvalue::timeOfDay(QStringLiteral("01:02:03.004")), 3'723'004);
  EXPECT_FALSE(sqlvalue::timeOfDay(QStringLiteral("25:00:00")));
}

}  // namespace
