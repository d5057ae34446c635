// The process list's grid: names made for a batch of rows equal those made
// row by row in every identifier mode, and what the grid keeps (rows, names
// looked up) follows every change of the tables behind it.
#include <QDir>
#include <QSqlQuery>

#include "store/engine/datasetmodel.h"
#include "tests/store/storefixture.h"

using namespace store;
using store_testing::ModuleTest;

namespace {

const QStringList kColumns{QStringLiteral("Lp"), QStringLiteral("nazwa_procesu"), QStringLiteral("Nazwa_sterownika"),
                           QStringLiteral("T1"), QStringLiteral("T2")};

class ProcessListTest : public ModuleTest {
 protected:
  void sql(const QString& statement, const QVariantList& binds = {}) { dm().database().exec(statement, binds); }
  static QString cell(const DatasetModel& m, int row, const QString& column) {
    return m.data(m.index(row, static_cast<int>(kColumns.indexOf(column)))).toString();
  }
  // Every row of the grid beside the same process's fields read through the
  // cursor, one row at a time.
  void expectGridMatchesCursor(const DatasetModel& m) {
    Dataset& t = *dm().Tab_procmain;
    ASSERT_GT(m.rowCount(), 0);
    for (int row = 0; row < m.rowCount(); ++row) {
      ASSERT_TRUE(t.locate({QStringLiteral("Lp")}, {cell(m, row, QStringLiteral("Lp")).toLongLong()}));
      for (const QString& c : kColumns)
        EXPECT_EQ(cell(m, row, c), t.text(c)) << "row " << row << ", " << c.toStdString();
    }
  }
};

TEST_F(ProcessListTest, NamesOfABatchEqualNamesRowByRow) {
  struct Case {
    const char* what;
    int mode;
    const char* mask;
    bool name0000;
  };
  const Case cases[] = {{"whole identifier", 0, "", false},
                        {"two halves", 1, "", false},
                        {"two halves, 0000 named", 1, "", true},
                        {"user mask", 2, "AAAABB12", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dm_.reset();
    QDir(dataDir()).removeRecursively();
    StationSettings s = withIdMode(c.mode, QString::fromLatin1(c.mask));
    s.setNumber(StationSettings::NameForId0000, c.name0000 ? 1 : 0);
    open(s);
    for (const auto& [id, name] : {std::pair{"12345678", "Szynka gotowana"},
                                   {"1234", "Szynka"},
                                   {"5678", "Boczek"},
                                   {"0000", "Nic"},
                                   {"56", "Wędzona"}})
      sql(QStringLiteral("INSERT INTO pro_name VALUES (?, ?)"), {QString::fromLatin1(id), QString::fromUtf8(name)});
    sql(QStringLiteral("INSERT INTO pro_name_prog VALUES (7, 'Parzenie parówek')"));
    sql(QStringLiteral("INSERT INTO t1 VALUES ('7', 'Osłonka naturalna')"));
    const int k1 = addController(QStringLiteral("Komora 1"));
    const int byProgram = addController(QStringLiteral("Komora 2"), {}, 1);
    const int gone = addController(QStringLiteral("Usunięta"));
    // More rows than one batch, so several batches and their shared lookups
    // are used.
    const char* ids[] = {"12345678", "12340000", "00005678", "99999999", "1234", ""};
    for (int i = 0; i < 60; ++i) {
      const int controller = i % 7 == 0 ? byProgram : i % 11 == 0 ? gone : k1;
      addProcess(controller, at(2024, 3, 1 + i % 28, i % 24), QString::fromLatin1(ids[i % 6]), i % 2 == 0 ? 7 : 8);
    }
    dm().Tab_logger->locate({QStringLiteral("Id_numer")}, {gone});
    dm().Tab_logger->remove();
    DatasetModel m(*dm().Tab_procmain, kColumns);
    expectGridMatchesCursor(m);
    if (c.mode == 2) {
      EXPECT_EQ(cell(m, 0, QStringLiteral("T1")), QStringLiteral("Osłonka naturalna"));
    }
  }
}

TEST_F(ProcessListTest, TheGridFollowsEveryChangeBehindItsNames) {
  open(withIdMode(2, QStringLiteral("AAAABB12")));
  sql(QStringLiteral("INSERT INTO pro_name VALUES ('1234', 'Szynka')"));
  sql(QStringLiteral("INSERT INTO t1 VALUES ('7', 'Osłonka')"));
  const int k = addController(QStringLiteral("Komora 1"));
  addProcess(k, at(2024, 3, 1), QStringLiteral("12345678"));
  DatasetModel m(*dm().Tab_procmain, kColumns);
  ASSERT_EQ(cell(m, 0, QStringLiteral("nazwa_procesu")), QStringLiteral("Szynka"));
  ASSERT_EQ(cell(m, 0, QStringLiteral("Nazwa_sterownika")), QStringLiteral("Komora 1"));
  ASSERT_EQ(cell(m, 0, QStringLiteral("T1")), QStringLiteral("Osłonka"));

  // A product renamed in its table, then the list refreshed.
  Dataset& names = *dm().Tab_procname;
  ASSERT_TRUE(names.locate({QStringLiteral("Id_procesu")}, {QStringLiteral("1234")}));
  names.edit();
  names.setValue(QStringLiteral("Nazwaprocesu"), QStringLiteral("Szynka wędzona"));
  names.post();
  dm().Tab_procmain->refresh();
  EXPECT_EQ(cell(m, 0, QStringLiteral("nazwa_procesu")), QStringLiteral("Szynka wędzona"));

  // A controller renamed in the controller list.
  Dataset& controllers = *dm().Tab_logger;
  ASSERT_TRUE(controllers.locate({QStringLiteral("Id_numer")}, {k}));
  controllers.edit();
  controllers.setValue(QStringLiteral("NazwaSterow"), QStringLiteral("Wędzarnia"));
  controllers.post();
  m.reload();
  EXPECT_EQ(cell(m, 0, QStringLiteral("Nazwa_sterownika")), QStringLiteral("Wędzarnia"));

  // A register's description and a product's name changed by another
  // connection (the import's thread, another station).
  {
    Database other(dataDir());
    other.exec(QStringLiteral("UPDATE t1 SET opis = 'Osłonka sztuczna' WHERE ID = '7'"));
    other.exec(QStringLiteral("UPDATE pro_main SET Id_procesu = '1234567' WHERE Lp = 1"));
  }
  m.reload();
  EXPECT_EQ(cell(m, 0, QStringLiteral("T1")), QStringLiteral("Osłonka sztuczna"));
  EXPECT_EQ(cell(m, 0, QStringLiteral("T2")), QString()) << "the identifier read again: no eighth character";

  // The naming mode changed in the program parameters.
  dm().settings().setNumber(StationSettings::IdMode, 0);
  sql(QStringLiteral("INSERT INTO pro_name VALUES ('1234567', 'Cały identyfikator')"));
  m.reload();
  EXPECT_EQ(cell(m, 0, QStringLiteral("nazwa_procesu")), QStringLiteral("Cały identyfikator"));
  EXPECT_EQ(cell(m, 0, QStringLiteral("T1")), QString());

  // Processes added and deleted.
  addProcess(k, at(2024, 3, 2), QStringLiteral("1234567"));
  ASSERT_EQ(m.rowCount(), 2);
  EXPECT_EQ(cell(m, 1, QStringLiteral("nazwa_procesu")), QStringLiteral("Cały identyfikator"));
  dm().DeleteProcess(1);
  ASSERT_EQ(m.rowCount(), 1);
  EXPECT_EQ(cell(m, 0, QStringLiteral("Lp")), QStringLiteral("2"));
}

}  // namespace
