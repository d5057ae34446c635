// Upgrading a database made in an older shape: fields added, tables
// created, nothing lost, and a second start that changes nothing.
#include <QSqlQuery>
#include <QSqlRecord>

#include "store/access/passwords.h"
#include "store/schema/content.h"
#include "store/schema/ddl.h"
#include "store/schema/tables.h"
#include "tests/store/storefixture.h"

using namespace store;
using store_testing::ModuleTest;

namespace {

// The current table without the fields from `from` on, or with one field
// of another kind: the shape of an older database.
TableDef olderShape(const QString& name, int keepFields, const QString& retype = {}, FieldDef as = {}) {
  // Starts from the current definition, so the older shape differs only where it is cut or
  // retyped.
  TableDef t = schema::table(name);
  // Keeps the first keepFields fields in their current order.
  t.fields = t.fields.mid(0, keepFields);
  for (auto& f : t.fields)
    if (f.name == retype) f = as;
  QList<IndexDef> kept;
  for (const auto& i : t.indexes) {
    bool ok = true;
    // An index is kept only if every field it covers survived the cut, so the older table gets no
    // index on a field it lacks.
    for (const auto& f : i.fields) ok = ok && t.field(f);
    if (ok) kept.append(i);
  }
  t.indexes = kept;
  return t;
}

// Each test builds its own database in dataDir() and then opens it through the fixture's open,
// which runs the upgrade.
class UpgradeTest : public ModuleTest {
 protected:
  // Tables of an old station: logger with 6 fields, processes without
  // their end, flags and mask, samples without the smoke temperature,
  // chart settings of 54 fields with a short time format, users with their
  // passwords in the clear; no table the program creates by itself.
  void makeOldDatabase() {
    QDir().mkpath(dataDir());
    // The database is opened directly, not through the module, so no upgrade runs while the old
    // tables are made.
    Database db(dataDir());
    ddl::createTable(db, olderShape(QStringLiteral("logger"), 6));
    ddl::createTable(db, olderShape(QStringLiteral("pro_main"), 9));
    ddl::createTable(db, olderShape(QStringLiteral("pro_data"), 14));
    ddl::createTable(db, olderShape(QStringLiteral("Setchart"), 54, QStringLiteral("FormatCzasu"),
                                    {QStringLiteral("FormatCzasu"), FieldKind::Alpha, 10}));
    ddl::createTable(db, olderShape(QStringLiteral("oper"), 5, QStringLiteral("Haslo"),
                                    {QStringLiteral("Haslo"), FieldKind::Alpha, 20}));
    // These tables get their current shape. That leaves the other tables of the station to be
    // created by the upgrade.
    for (const char* t : {"pro_name", "funcname", "funpoz", "ev_prog", "rap_var", "MESS"})
      ddl::createTable(db, schema::table(QString::fromLatin1(t)));
    // All rows go in under one transaction, which is committed only after the last insert.
    Transaction tx(db);
    db.exec(QStringLiteral(
        "INSERT INTO logger VALUES (1, 'Wędzarnia 1', 1, 2, 9600, 1), (4, 'Parzelnik', 2, 5, 19200, 0)"));
    db.exec(QStringLiteral("INSERT INTO MESS (ID, TEKST) VALUES (1000, 'Start programu (tekst zakładu)')"));
    for (int i = 1; i <= 30; ++i) {
      db.exec(QStringLiteral("INSERT INTO pro_main (Id_sterownika, DataGodzina, Id_procesu, NrProgramu, Uwagi, "
                             "NumerKolejny, AlarmStatus, AlarmNumer) VALUES (?, ?, ?, ?, ?, ?, 1, 0)"),
              {i % 2 ? 1 : 4, QStringLiteral("2004-03-%1 10:00:00.000").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
               QStringLiteral("1234%1").arg(i, 4, 10, QLatin1Char('0')), i % 5, QStringLiteral("uwaga %1").arg(i), i});
      // Ten samples per process, 300 in all, each with a chamber temperature from 60.0 to 69.0.
      for (int k = 0; k < 10; ++k)
        db.exec(QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, TempKomory, TempBatonu, CzasCyklu) "
                               "VALUES (?, '2004-03-01 10:00:00.000', 1, ?, 20.5, '01:05:30.000')"),
                {i, 60.0 + k});
    }
    db.exec(
        QStringLiteral("INSERT INTO Setchart (Nazwa, FormatCzasu, OsLewaMinimum) VALUES ('Standard', 'hh:nn', 10)"));
    db.exec(
        QStringLiteral("INSERT INTO oper VALUES ('Adm', 'Administrator', 'tajne', 255, NULL), "
                       "('jan', 'Kowalski Jan', 'abc', 50, NULL)"));
    db.exec(QStringLiteral("INSERT INTO pro_name VALUES ('12340001', 'Szynka')"));
    tx.commit();
  }

  // Every table's structure and every row, in a form that does not depend
  // on row ids.
  QStringList dump() {
    Database& db = dm().database();
    QStringList out;
    // Ordering by type and name keeps the structure lines in a fixed order between two runs.
    QSqlQuery s = db.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    while (s.next()) out.append(s.value(0).toString() + ' ' + s.value(1).toString() + ' ' + s.value(2).toString());
    for (const QString& t : db.tableNames()) {
      QStringList rows;
      // The table name is passed through quoted, since it is put straight into the SQL text.
      QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(quoted(t)));
      while (q.next()) {
        QStringList cells;
        // Every cell is read as text, so a NULL cell shows the same as an empty string.
        for (int i = 0; i < q.record().count(); ++i) cells.append(q.value(i).toString());
        rows.append(cells.join('|'));
      }
      // SELECT * gives no fixed order, so rows are sorted before joining. The dump then depends
      // only on the contents.
      rows.sort();
      out.append(t + ':' + rows.join(';'));
    }
    return out;
  }
};

TEST_F(UpgradeTest, AnOlderDatabaseIsUpgradedInPlaceWithoutLosingARow) {
  makeOldDatabase();
  // Identifier mode 1 is the mode whose mask the checks below expect on every old process.
  open(withIdMode(1));
  // The upgrade must pass without showing a single dialog; any texts shown are printed on failure.
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join('|').toStdString();
  Database& db = dm().database();
  for (const char* t : {"logger", "pro_main", "pro_data", "Setchart"}) {
    const TableDef want = schema::table(QString::fromLatin1(t));
    // physicalTable reads the structure as it is in the file, not the wanted definition.
    const TableDef have = db.physicalTable(QString::fromLatin1(t));
    QStringList wantNames, haveNames;
    for (const auto& f : want.fields) wantNames.append(f.name);
    for (const auto& f : have.fields) haveNames.append(f.name);
    if (QString::fromLatin1(t) == QLatin1String("Setchart")) {
      // The older table had its fields in another order only for the
      // field the upgrade restructured: compare as sets.
      wantNames.sort();
      haveNames.sort();
    }
    EXPECT_EQ(haveNames, wantNames) << t;
    QStringList wantIndexes, haveIndexes;
    // Names and fields are lowered, so only the case of an index's name or fields may differ.
    for (const auto& i : want.indexes) wantIndexes.append(i.name.toLower() + i.fields.join(',').toLower());
    for (const auto& i : have.indexes) haveIndexes.append(i.name.toLower() + i.fields.join(',').toLower());
    wantIndexes.sort();
    haveIndexes.sort();
    EXPECT_EQ(haveIndexes, wantIndexes) << t;
  }
  const FieldDef* format = db.physicalTable(QStringLiteral("Setchart")).field(QStringLiteral("FormatCzasu"));
  // The older table had this field 10 wide (see makeOldDatabase). The upgrade widened it and kept
  // its value.
  EXPECT_EQ(format->width, 20);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT FormatCzasu FROM Setchart")).toString(), QStringLiteral("hh:nn"));
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main")).toInt(), 30);
  // All 30 old processes got the mask of mode 1, not just some of them.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main WHERE ID_Mask = 'AAAABBBB'")).toInt(), 30);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data")).toInt(), 300);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT Uwagi FROM pro_main WHERE NumerKolejny = 7")).toString(),
            QStringLiteral("uwaga 7"));
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT NazwaSterow FROM logger WHERE Id_numer = 4")).toString(),
            QStringLiteral("Parzelnik"));
  // None of these tables existed in the old database; the upgrade created every one.
  for (const char* t : {"pro_name_prog", "tmp_proc", "setup", "prg_main", "prg_cykl", "prg_map", "prg_war", "t1", "t7"})
    EXPECT_TRUE(db.tableExists(QString::fromLatin1(t))) << t;
  // The event texts added since are there; a text the plant wrote stays.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT TEKST FROM MESS WHERE ID = 1000")).toString(),
            QStringLiteral("Start programu (tekst zakładu)"));
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT TEKST FROM MESS WHERE ID = 5020")).toString(),
            QStringLiteral("Sprawdzenie i naprawa tabel bazy danych"));
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM MESS")).toInt(), content::eventTexts().size());
  // Passwords kept in the clear became hashes of the same passwords.
  const QString adm = db.scalar(QStringLiteral("SELECT Haslo FROM oper WHERE Kod_Oper = 'Adm'")).toString();
  EXPECT_TRUE(passwords::verify(QStringLiteral("tajne"), adm));
  // No copy of the clear text stays in free pages or in the log.
  for (const char* suffix : {"", "-wal"}) {
    QFile f(db.filePath() + QLatin1String(suffix));
    if (f.open(QIODevice::ReadOnly)) {
      EXPECT_FALSE(f.readAll().contains("tajne")) << f.fileName().toStdString();
    }
  }
  EXPECT_TRUE(passwords::verify(QStringLiteral("abc"),
                                db.scalar(QStringLiteral("SELECT Haslo FROM oper WHERE Kod_Oper = 'jan'")).toString()));
  // The tables work: the newest process of each controller is the last one.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tmp_proc")).toInt(), 2);
  EXPECT_EQ(dm().Tab_procmain->recordCount(), 30);

  const QStringList first = dump();
  // The second open runs on the already upgraded database, so any change would show in the dump.
  open(withIdMode(1));
  EXPECT_EQ(dump(), first) << "a second start changes nothing";
  EXPECT_TRUE(dialogs_.texts().isEmpty());
}

TEST_F(UpgradeTest, TheMaskOfOldProcessesFollowsTheIdentifierMode) {
  struct Case {
    int mode;
    QVariant mask;
  };
  for (const Case& c :
       {Case{0, QStringLiteral("AAAAAAAA")}, Case{1, QStringLiteral("AAAABBBB")}, Case{2, QVariant()}}) {
    SCOPED_TRACE(c.mode);
    // The previous module is released first, so its database is closed before its directory is
    // removed.
    dm_.reset();
    // Each case starts from a freshly made old database, not from one the previous case upgraded.
    QDir(dataDir()).removeRecursively();
    makeOldDatabase();
    // Modes 0, 1 and 2 give the masks of the Case table: AAAAAAAA, AAAABBBB and NULL.
    open(withIdMode(c.mode, QStringLiteral("AAAA1122")));
    QSqlQuery q = dm().database().exec(QStringLiteral("SELECT DISTINCT ID_Mask FROM pro_main"));
    ASSERT_TRUE(q.next());
    if (c.mask.isNull())
      EXPECT_TRUE(q.value(0).isNull());
    else
      EXPECT_EQ(q.value(0).toString(), c.mask.toString());
    // DISTINCT gives one row, so every old process got the same mask.
    EXPECT_FALSE(q.next());
  }
}

TEST_F(UpgradeTest, AnOldSampleTableStopsTheProgramUntouched) {
  QDir().mkpath(dataDir());
  {
    Database db(dataDir());
    ddl::createTable(db, olderShape(QStringLiteral("logger"), 6));
    ddl::createTable(db, olderShape(QStringLiteral("pro_data"), 14, QStringLiteral("TempKomory"),
                                    {QStringLiteral("TempKomory"), FieldKind::Short}));
  }
  // The old sample table with its number field of another kind stops the opening with
  // OldDatabaseFormat.
  EXPECT_THROW(open(), OldDatabaseFormat);
  EXPECT_EQ(dialogs_.texts(),
            QStringList{QStringLiteral("Stary format bazy danych - \r\nużyj konwertera KWZ 1.04 -> KWZ 1.05")});
  Database db(dataDir());
  EXPECT_EQ(db.physicalTable(QStringLiteral("pro_data")).fields.size(), 14);
  // Logger keeps its 6 fields, not the 12 it gets when an upgrade runs (see the last test), so
  // nothing was changed.
  EXPECT_EQ(db.physicalTable(QStringLiteral("logger")).fields.size(), 6) << "not upgraded";
}

TEST_F(UpgradeTest, AStepThatFailsShowsItsMessageAndAMissingTableEndsTheOpening) {
  makeOldDatabase();
  {
    Database db(dataDir());
    // Without Setchart the step that restructures FormatCzasu fails, and the check of the tables
    // afterwards finds it missing.
    db.exec(QStringLiteral("DROP TABLE Setchart"));
  }
  EXPECT_THROW(open(), StoreError);
  const QStringList texts = dialogs_.texts();
  // The plain message shows twice, beside the one naming the field and the file.
  EXPECT_EQ(texts.count(QStringLiteral("Błąd aktualizacji bazy danych")), 2) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Błąd aktualizacji bazy danych Pole: FormatCzasu, Plik: Setchart.DB")));
  // The last message is the failed opening, naming the data directory.
  EXPECT_EQ(texts.last(), QStringLiteral("Wystąpił błąd otwarcia plików z danymi !\r\nSprawdż katalog: ") + dataDir());
  // The other steps went on.
  Database db(dataDir());
  // Logger went from 6 fields to 12, so the steps after the failed one still ran.
  EXPECT_EQ(db.physicalTable(QStringLiteral("logger")).fields.size(), 12);
}

}  // namespace
