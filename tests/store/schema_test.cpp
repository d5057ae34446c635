// Creating a database: every table with its keys and indexes, the tables
// created at start, the program chain, the delivered rows.
#include <QSqlQuery>

#include "store/access/passwords.h"
#include "store/schema/content.h"
#include "store/schema/ddl.h"
#include "store/schema/tables.h"
#include "tests/store/storefixture.h"

using namespace store;
using store_testing::ModuleTest;

namespace {

using SchemaTest = ModuleTest;

// Reads the table back from the file and compares it with the definition: fields by position
// (name, kind, width), primary key, and indexes looked up by name. Index counts must match first,
// so extra indexes fail too. An `ASSERT` here ends only this helper, not the test.
void expectSameShape(Database& db, const TableDef& want) {
  SCOPED_TRACE(want.name.toStdString());
  ASSERT_TRUE(db.tableExists(want.name));
  const TableDef have = db.physicalTable(want.name);
  ASSERT_EQ(have.fields.size(), want.fields.size());
  for (int i = 0; i < want.fields.size(); ++i) {
    EXPECT_EQ(have.fields[i].name, want.fields[i].name);
    EXPECT_EQ(have.fields[i].kind, want.fields[i].kind) << want.fields[i].name.toStdString();
    EXPECT_EQ(have.fields[i].width, want.fields[i].width) << want.fields[i].name.toStdString();
  }
  EXPECT_EQ(have.primaryKey, want.primaryKey);
  ASSERT_EQ(have.indexes.size(), want.indexes.size());
  for (const auto& idx : want.indexes) {
    const IndexDef* h = have.index(idx.name);
    ASSERT_NE(h, nullptr) << idx.name.toStdString();
    EXPECT_EQ(h->fields, idx.fields);
    EXPECT_EQ(h->unique, idx.unique);
  }
}

// Tables of origin `ExternalBase` must not be created; every other table must match its
// definition. `Setchart` is checked by field count and by the name at position 54 as well.
TEST_F(SchemaTest, AFreshDirectoryGetsEveryTableWithItsKeysAndIndexes) {
  open();
  for (const auto& spec : schema::allTables()) {
    if (spec.origin == schema::Origin::ExternalBase) {
      EXPECT_FALSE(dm().database().tableExists(spec.def.name));
      continue;
    }
    expectSameShape(dm().database(), spec.def);
  }
  EXPECT_EQ(dm().database().physicalTable(QStringLiteral("Setchart")).fields.size(), 56);
  EXPECT_EQ(dm().database().physicalTable(QStringLiteral("Setchart")).fields[54].name,
            QStringLiteral("Kolor_Lini_Faz"));
  // Opening a fresh directory must show no dialog; any texts shown are joined into the failure
  // message.
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join('|').toStdString();
}

// Rows written into a new database. For instance `Set{200, 56}` expects 56 rows with `ID_FUN`
// between 200 and 255. Each negative `PozycjaOpisu` names the function at its absolute value,
// which must have more than one described choice. `refCount > 0` keeps that loop from passing
// empty.
TEST_F(SchemaTest, ANewDatabaseBringsItsRows) {
  open();
  Database& db = dm().database();
  // A text for every change-log code the program writes.
  for (int code : {1000, 1050, 1080, 1081, 1082, 1087, 1088, 1095, 1099, 5001})
    EXPECT_FALSE(db.scalar(QStringLiteral("SELECT TEKST FROM MESS WHERE ID = ?"), {code}).toString().isEmpty()) << code;
  // The administrator, with no password of ours.
  QSqlQuery adm = db.exec(QStringLiteral("SELECT Uprawnienia, Haslo FROM oper WHERE Kod_Oper = 'Adm'"));
  ASSERT_TRUE(adm.next());
  EXPECT_EQ(adm.value(0).toInt(), 255);
  EXPECT_TRUE(adm.value(1).isNull());
  // A function list for every function set of the setup editor.
  struct Set {
    int first, count;
  };
  for (const Set s : {Set{0, 61}, Set{200, 56}, Set{400, 54}, Set{600, 60}, Set{700, 55}})
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM funcname WHERE ID_FUN BETWEEN ? AND ?"),
                        {s.first, s.first + s.count - 1})
                  .toInt(),
              s.count)
        << s.first;
  // Every function has properties, and a reference names a function with choices.
  EXPECT_EQ(
      db.scalar(QStringLiteral("SELECT COUNT(*) FROM funcname WHERE ID_FUN NOT IN (SELECT NrFunkcji FROM funpoz)"))
          .toInt(),
      0);
  QSqlQuery refs = db.exec(QStringLiteral("SELECT NrFunkcji, PozycjaOpisu FROM funpoz WHERE PozycjaOpisu < 0"));
  int refCount = 0;
  while (refs.next()) {
    ++refCount;
    EXPECT_GT(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM funpoz WHERE NrFunkcji = ? AND Zakres = 0 AND Opis IS NOT NULL"),
                  {-refs.value(1).toInt()})
            .toInt(),
        1);
  }
  EXPECT_GT(refCount, 0);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT Pole FROM rap_var WHERE Nazwa = 'UWAGI' AND TypMemo = 1")).toString(),
            QStringLiteral("Uwagi"));
}

TEST_F(SchemaTest, ATechniciansFunctionListReplacesTheBuiltInOne) {
  QDir().mkpath(dataDir());
  testing_support::writeFile(QDir(dataDir()).filePath(QStringLiteral("functions.tsv")),
                             "# a short list\n"
                             "0\tTemperatura\t0..1500/1\n"
                             "1\tTryb\t0=ręczny|1=automatyczny\n"
                             "2\tTryb zapasowy\t@1\n");
  open();
  Database& db = dm().database();
  // The file's three functions replace the built-in list; the line starting with `#` adds nothing.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM funcname")).toInt(), 3);
  QSqlQuery q =
      db.exec(QStringLiteral("SELECT NrFunkcji, Zakres, ZakresOd, ZakresDo, FloatPrec, PozycjaOpisu, Opis "
                             "FROM funpoz ORDER BY NrFunkcji, rowid"));
  QStringList rows;
  while (q.next()) {
    QStringList cells;
    for (int i = 0; i < 7; ++i) cells.append(q.value(i).toString());
    rows.append(cells.join(','));
  }
  // Traced: "0..1500/1" gives `Zakres` 1, range 0–1500 and precision 1. "0=ręczny|1=automatyczny"
  // gives one `Zakres` 0 row per choice, with `PozycjaOpisu` 0 and 1. "@1" gives `PozycjaOpisu`
  // -1, a reference to function 1.
  EXPECT_EQ(rows, (QStringList{"0,1,0,1500,1,0,", "1,0,0,1,0,0,ręczny", "1,0,0,0,0,1,automatyczny", "2,0,0,0,0,-1,"}));
  testing_support::writeFile(QDir(dataDir()).filePath(QStringLiteral("bad.tsv")), "7\tbez wartości\n");
  try {
    content::loadFunctions(db, QDir(dataDir()).filePath(QStringLiteral("bad.tsv")));
    ADD_FAILURE() << "an unreadable list was loaded";
  } catch (const StoreError& e) {
    EXPECT_TRUE(e.text().contains(QStringLiteral("wiersz 1"))) << e.text().toStdString();
  }
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM funcname")).toInt(), 3) << "nothing changed";
}

// A database as delivered: only the tables the program does not create.
void createDelivered(Database& db, const QStringList& extra = {}) {
  // Creates only the tables of origin `Delivered`, plus any names in `extra`, the way a delivered
  // database would already hold them.
  for (const auto& spec : schema::allTables())
    if (spec.origin == schema::Origin::Delivered || extra.contains(spec.def.name)) ddl::createTable(db, spec.def);
}

// Starting on a delivered database creates the `CreatedAtStart` and `ProgramChain` tables with
// their definitions and no rows, and does not leave `temp_id` behind.
TEST_F(SchemaTest, TheTablesTheProgramCreatesAppearEmptyAtTheFirstStart) {
  QDir().mkpath(dataDir());
  {
    Database db(dataDir());
    createDelivered(db);
  }
  open();
  for (const auto& spec : schema::allTables()) {
    if (spec.origin != schema::Origin::CreatedAtStart && spec.origin != schema::Origin::ProgramChain) continue;
    expectSameShape(dm().database(), spec.def);
    // The table name goes through `quoted()` because it is pasted into the statement text.
    EXPECT_EQ(dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(spec.def.name))).toInt(), 0);
  }
  EXPECT_FALSE(dm().database().tableExists(QStringLiteral("temp_id")));
}

// With `prg_main` already present, none of `prg_cykl`, `prg_map` or `prg_war` is created, while
// `setup`, which is outside that chain, still is.
TEST_F(SchemaTest, ADatabaseWithPrgMainGetsNoProgramTable) {
  QDir().mkpath(dataDir());
  {
    Database db(dataDir());
    createDelivered(db, {QStringLiteral("prg_main")});
  }
  open();
  for (const char* t : {"prg_cykl", "prg_map", "prg_war"})
    EXPECT_FALSE(dm().database().tableExists(QString::fromLatin1(t))) << t;
  EXPECT_TRUE(dm().database().tableExists(QStringLiteral("setup")));
}

// One name is allowed under two types, but a repeated name and type throws at `post()` with the
// warning text. The dataset stays in `Insert` so the name can be changed; after `cancel()` only
// the first two programs remain.
TEST_F(SchemaTest, ProgramsOfOneNameOnlyForDifferentTypes) {
  open();
  Dataset& p = *dm().Tab_Programy;
  auto add = [&](const char* name, const char* type) {
    p.append();
    p.setValue(QStringLiteral("Nazwa_programu"), QString::fromUtf8(name));
    p.setValue(QStringLiteral("Typ_sterownika"), QString::fromUtf8(type));
    p.post();
  };
  add("Szynka", "typ: pvx372");
  add("Szynka", "typ: pvx5300");
  try {
    add("Szynka", "typ: pvx372");
    ADD_FAILURE() << "a second program of one name and type was stored";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Uwaga !\r\nIstnieje już program o takiej nazwie. Zmień nazwę programu lub nie "
                                       "zapisuj wprowadzonych zmian !"));
  }
  EXPECT_EQ(p.state(), Dataset::State::Insert);
  p.cancel();
  EXPECT_EQ(p.recordCount(), 2);
}

}  // namespace
