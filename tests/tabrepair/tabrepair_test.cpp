// TabRepair's window over a station database made by the data module and
// damaged on purpose: choosing by alias and by file, verification, rebuild
// and the counter, with the texts an administrator reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <functional>

#include "store/access/aliases.h"
#include "store/engine/database.h"
#include "store/engine/fielddef.h"
#include "store/tableutil/tableutil.h"
#include "tabrepair/tfrm_tabrepair.h"
#include "tests/link/qtprint.h"
#include "tests/store/oneconnection.h"
#include "tests/store/storefixture.h"

namespace {

using store::tableutil::Status;
using store::tableutil::statusText;
using tabrepair::TFrmTabRepair;

// The alias SetUp writes for the station's database; windowOn chooses it.
const QString kAlias = QStringLiteral("brevaldkwz");

// Five processes with a few samples each and two controllers, let go of by
// the data module; an alias registry naming the database, an alias whose
// directory holds none, and one of another engine.
class TabRepairTest : public store_testing::ModuleTest {
 protected:
  // Five processes of 40 samples each make 200 pro_data rows. The keys of pro_main run from 1 to
  // 5, which the counter tests rely on. Each process's samples go in within one transaction.
  void SetUp() override {
    auto& m = open();
    const int controller = addController(QStringLiteral("Wędzarnia 1"));
    addController(QStringLiteral("Parzelnia"));
    for (int p = 0; p < 5; ++p) {
      const qint64 lp = addProcess(controller, at(2026, 12, 1 + p, 6));
      store::Transaction tx(m.database());
      // The day is p + 1, one digit while p is below 5, and minute i is padded to two digits: p =
      // 2, i = 7 gives "2026-12-03 06:07:00.000".
      for (int i = 0; i < 40; ++i)
        m.database().exec(
            QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, TempKomory) "
                           "VALUES (?, ?, ?, ?)"),
            {lp, QStringLiteral("2026-12-0%1 06:%2:00.000").arg(1 + p).arg(i, 2, 10, QLatin1Char('0')), i, 20.0 + i});
      tx.commit();
    }
    // The data module and this thread's connections are let go of, so the window under test opens
    // the file on its own.
    dm_.reset();
    store::Database::closeThreadConnections();

    store::aliases::AliasRegistry registry(aliasFile());
    ASSERT_TRUE(registry.set(kAlias, dataDir()));
    ASSERT_TRUE(registry.set(QStringLiteral("Inna"), dir_.path(QStringLiteral("INNA"))));
    // A third alias with another driver goes straight into the ini; the window's alias list must
    // leave it out.
    QSettings ini(aliasFile(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("alias_zdalna/NAME"), QStringLiteral("Zdalna"));
    ini.setValue(QStringLiteral("alias_zdalna/DRIVER"), QStringLiteral("POSTGRESQL"));
    ini.setValue(QStringLiteral("alias_zdalna/PATH"), QStringLiteral("host=kwz"));
  }

  QString aliasFile() const { return dir_.path(QStringLiteral("config/aliasy.ini")); }
  static QString fileIn(const QString& directory) {
    return QDir(directory).filePath(QString::fromLatin1(store::Database::kFileName));
  }

  // Statements run through a one-off connection, on the station's directory unless another
  // directory is given.
  void sql(const QString& statement, const QVariantList& binds = {}, const QString& directory = {}) {
    store_testing::execOnce(directory.isEmpty() ? dataDir() : directory, statement, binds);
  }
  QVariant scalar(const QString& statement, const QVariantList& binds = {}) {
    return store_testing::scalarOnce(dataDir(), statement, binds);
  }
  // Indexes are dropped by the physical name store gives them for the table, quoted.
  void dropIndex(const QString& table, const QString& index, const QString& directory = {}) {
    sql(QStringLiteral("DROP INDEX %1").arg(store::quoted(store::physicalIndexName(table, index))), {}, directory);
  }
  // The AUTOINCREMENT counter that SQLite keeps for the table in sqlite_sequence.
  qint64 counterOf(const QString& table) {
    return scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table}).toLongLong();
  }
  // A second database: the first copied whole.
  QString copyDatabase() {
    const QString directory = dir_.path(QStringLiteral("kopia"));
    QDir().mkpath(directory);
    // VACUUM INTO writes a complete copy into a new file; SQLite refuses a target that already
    // holds data, so this is called once per test.
    sql(QStringLiteral("VACUUM INTO ?"), {fileIn(directory)});
    return directory;
  }

  // Finds a child widget by object name; a missing one is recorded as a failure that names it.
  template <typename T>
  static T* child(const QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static bool enabled(const QWidget& w, const char* name) { return child<QPushButton>(w, name)->isEnabled(); }
  static QString text(const QWidget& w, const char* name) { return child<QLabel>(w, name)->text(); }
  static QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out.append(combo->itemText(i));
    return out;
  }
  // Values in the order header, indexes, data, rebuild.
  static QList<int> bars(const QWidget& w) {
    QList<int> out;
    for (const char* name : {"pbNaglowek", "pbIndeksy", "pbDane", "pbPrzebudowa"})
      out.append(child<QProgressBar>(w, name)->value());
    return out;
  }
  // The information box split into lines; the first line is the status.
  static QStringList lines(const TFrmTabRepair& w) { return w.information().split(QLatin1Char('\n')); }

  // The window with `table` of the station's alias chosen.
  std::unique_ptr<TFrmTabRepair> windowOn(const QString& table) {
    // The alias is chosen before the table, because choosing an alias clears any table chosen
    // before.
    auto w = std::make_unique<TFrmTabRepair>(aliasFile());
    w->chooseAlias(kAlias);
    w->chooseTable(table);
    return w;
  }
};

// Checks the fixed texts and captions, and an alias list with only this engine's two aliases and
// none chosen. The three actions stay disabled until a table is chosen, and the about box is
// checked last.
TEST_F(TabRepairTest, TheWindowShowsItsTextsAndListsTheAliasesOfItsEngine) {
  TFrmTabRepair w(aliasFile());
  QStringList labels;
  for (const QLabel* l : w.findChildren<QLabel*>()) labels.append(l->text());
  for (const char* expected :
       {"Nazwa Alias'u:", "Nazwa Tabeli:", "Lokalizacja Tabeli :", "Pól:", "Rozmiar rek.:", "Indeksów:", "Walidacji:",
        "Referencji:", "Restrukt. wersja:", "Dod. hasła:", "Strona kodowa:", "Rozmiar bloku:", "Wersja Tabeli:",
        "Informacja:", "Nagłówek:", "Indeksy:", "Dane:", "Przebudowa:"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(expected))) << expected;
  const std::pair<const char*, const char*> buttons[] = {
      {"btWeryfikuj", "&Weryfikuj"}, {"btPrzebuduj", "&Przebuduj"}, {"btLicznik", "Ustaw Licznik"},
      {"btKatalog", "Katalog..."},   {"btWyjscie", "Wyjście"},      {"btOProgramie", "O programie"}};
  for (const auto& [name, caption] : buttons)
    EXPECT_EQ(child<QPushButton>(w, name)->text(), QString::fromUtf8(caption)) << name;

  const auto* aliases = child<QComboBox>(w, "cbAlias");
  EXPECT_EQ(items(aliases), (QStringList{kAlias, "Inna"}));
  EXPECT_EQ(aliases->currentIndex(), -1);
  for (const char* name : {"btWeryfikuj", "btPrzebuduj", "btLicznik"}) EXPECT_FALSE(enabled(w, name)) << name;

  w.about();
  ASSERT_EQ(dialogs_.shown().size(), 1);
  EXPECT_EQ(dialogs_.shown().first().kind, Dialogs::Kind::Information);
  EXPECT_EQ(dialogs_.shown().first().caption, QStringLiteral("O programie TabRepair"));
  EXPECT_TRUE(dialogs_.shown().first().text.contains(QStringLiteral("Wersja 1.18")));
}

// After an alias is chosen, its table list is filled but no table is chosen; choosing a table
// enables the three actions.
TEST_F(TabRepairTest, AnAliasListsItsTablesAndATableShowsWhereItIsAndItsProperties) {
  TFrmTabRepair w(aliasFile());
  w.chooseAlias(kAlias);
  const auto* tables = child<QComboBox>(w, "cbTabela");
  for (const char* t : {"logger", "pro_data", "pro_main", "tmp_proc"})
    EXPECT_TRUE(items(tables).contains(QLatin1String(t))) << t;
  EXPECT_EQ(tables->currentIndex(), -1);
  EXPECT_FALSE(enabled(w, "btWeryfikuj"));

  w.chooseTable(QStringLiteral("pro_main"));
  EXPECT_EQ(tables->currentText(), QStringLiteral("pro_main"));
  // The location shown is the database directory joined with the table name.
  EXPECT_EQ(child<QLineEdit>(w, "edLokalizacja")->text(), dataDir() + QStringLiteral("/pro_main"));
  for (const char* name : {"btWeryfikuj", "btPrzebuduj", "btLicznik"}) EXPECT_TRUE(enabled(w, name)) << name;
  // The properties shown are compared with what SQLite itself reports for the same file.
  EXPECT_EQ(text(w, "lbPola"), scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info('pro_main')")).toString());
  EXPECT_EQ(text(w, "lbRozmiarBloku"), scalar(QStringLiteral("PRAGMA page_size")).toString());
  EXPECT_EQ(text(w, "lbStronaKodowa"), QStringLiteral("UTF-8"));
  EXPECT_TRUE(text(w, "lbWersjaTabeli").startsWith(QStringLiteral("SQLite 3.")));
  for (const char* name : {"lbRozmiarRek", "lbIndeksy", "lbWalidacje", "lbReferencje", "lbRestrukt", "lbHasla"})
    EXPECT_FALSE(text(w, name).isEmpty()) << name;

  // Choosing the alias again starts over: no table, nothing shown from before.
  w.verify();
  ASSERT_FALSE(w.information().isEmpty());
  w.chooseAlias(kAlias);
  EXPECT_TRUE(w.information().isEmpty());
  EXPECT_EQ(bars(w), (QList<int>{0, 0, 0, 0}));
  EXPECT_TRUE(child<QLineEdit>(w, "edLokalizacja")->text().isEmpty());
  EXPECT_FALSE(enabled(w, "btPrzebuduj"));
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join(QLatin1Char('|')).toStdString();
}

// A missing database file is reported and not created, and the failed choice leaves no override
// cursor behind.
TEST_F(TabRepairTest, AnAliasWithoutADatabaseSaysSoCreatesNoneAndEnablesNothing) {
  TFrmTabRepair w(aliasFile());
  w.chooseAlias(QStringLiteral("Inna"));
  ASSERT_EQ(dialogs_.shown().size(), 1);
  EXPECT_EQ(dialogs_.shown().first().kind, Dialogs::Kind::Error);
  EXPECT_TRUE(dialogs_.shown().first().text.startsWith(QStringLiteral("Brak pliku bazy danych")));
  EXPECT_EQ(child<QComboBox>(w, "cbTabela")->count(), 0);
  for (const char* name : {"btWeryfikuj", "btPrzebuduj", "btLicznik"}) EXPECT_FALSE(enabled(w, name)) << name;
  EXPECT_FALSE(QFileInfo::exists(fileIn(dir_.path(QStringLiteral("INNA")))));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The copy lacks an index, so its checks differ from the station's sound database. Verify gives
// Complete, and after the rebuild TableUtility finds NoErrors in the copy itself.
TEST_F(TabRepairTest, ChoosingTheFileDirectlyClearsTheAliasAndStillEnablesVerifyAndRebuild) {
  const QString copy = copyDatabase();
  dropIndex(QStringLiteral("pro_data"), QStringLiteral("Lp_main"), copy);

  auto w = windowOn(QStringLiteral("pro_data"));
  const auto* aliases = child<QComboBox>(*w, "cbAlias");
  ASSERT_EQ(aliases->currentText(), kAlias);
  ASSERT_TRUE(w->chooseFile(fileIn(copy)));
  EXPECT_EQ(aliases->currentIndex(), -1);
  EXPECT_TRUE(aliases->currentText().isEmpty());
  EXPECT_EQ(w->table(), QStringLiteral("pro_data"));  // the table chosen before, in the other database
  EXPECT_EQ(child<QLineEdit>(*w, "edLokalizacja")->text(), copy + QStringLiteral("/pro_data"));
  EXPECT_TRUE(enabled(*w, "btWeryfikuj"));
  EXPECT_TRUE(enabled(*w, "btPrzebuduj"));

  // It is the copy that is checked and rebuilt, the station's own is untouched.
  w->verify();
  EXPECT_EQ(lines(*w).first(), statusText(Status::Complete));
  w->rebuild();
  EXPECT_EQ(lines(*w).first(), QStringLiteral("Przebudowa zakończona poprawnie."));
  EXPECT_EQ(TFrmTabRepair::verificationText(store::tableutil::TableUtility(copy).verify(QStringLiteral("pro_data"))),
            statusText(Status::NoErrors));

  // A fresh window without a table chosen takes the file's first table.
  TFrmTabRepair fresh(aliasFile());
  ASSERT_TRUE(fresh.chooseFile(fileIn(dataDir())));
  EXPECT_EQ(fresh.table(), child<QComboBox>(fresh, "cbTabela")->itemText(0));
  EXPECT_TRUE(enabled(fresh, "btWeryfikuj"));
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join(QLatin1Char('|')).toStdString();
}

// A file that is no station database is refused with a message; the alias, directory and enabled
// actions stay as they were.
TEST_F(TabRepairTest, AFileThatIsNoStationDatabaseIsRefusedAndTheChoiceKept) {
  auto w = windowOn(QStringLiteral("pro_main"));
  EXPECT_FALSE(w->chooseFile(dir_.path(QStringLiteral("inna.sqlite"))));
  ASSERT_EQ(dialogs_.shown().size(), 1);
  EXPECT_TRUE(dialogs_.shown().first().text.startsWith(QStringLiteral("Wybrany plik nie jest bazą danych stacji")));
  EXPECT_EQ(child<QComboBox>(*w, "cbAlias")->currentText(), kAlias);
  EXPECT_EQ(w->directory(), dataDir());
  EXPECT_TRUE(enabled(*w, "btWeryfikuj"));

  dialogs_.clear();
  // A path whose file is missing is refused too, but here the actions end up disabled, and still
  // no file is created.
  EXPECT_FALSE(w->chooseFile(fileIn(dir_.path(QStringLiteral("INNA")))));
  ASSERT_EQ(dialogs_.shown().size(), 1);
  EXPECT_TRUE(dialogs_.shown().first().text.startsWith(QStringLiteral("Brak pliku bazy danych")));
  EXPECT_FALSE(enabled(*w, "btWeryfikuj"));
  EXPECT_FALSE(QFileInfo::exists(fileIn(dir_.path(QStringLiteral("INNA")))));
}

TEST_F(TabRepairTest, VerifyShowsWhatTheCheckFoundAndNeverCallsDamageASuccess) {
  // Each case damages one table through another connection after the window has chosen it, then
  // verifies.
  struct Case {
    const char* table;
    std::function<void()> damage;
    Status status;
    const char* problem;  // a line the box shows below the status
  };
  // pro_main's counter set to 2 is behind its largest key, 5. A dropped index is reported as
  // Complete, and a dropped table cannot be rebuilt.
  const Case cases[] = {
      {"logger", [] {}, Status::NoErrors, nullptr},
      {"pro_data", [this] { dropIndex(QStringLiteral("pro_data"), QStringLiteral("Lp_main")); }, Status::Complete,
       "Brak indeksu Lp_main"},
      {"pro_main", [this] { sql(QStringLiteral("UPDATE sqlite_sequence SET seq = 2 WHERE name = 'pro_main'")); },
       Status::Complete, "Licznik 2 jest mniejszy od największego klucza 5"},
      {"tmp_proc", [this] { sql(QStringLiteral("DROP TABLE tmp_proc")); }, Status::CannotRebuild,
       "Brak tabeli tmp_proc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    auto w = windowOn(QLatin1String(c.table));
    c.damage();
    w->verify();
    const QStringList shown = lines(*w);
    EXPECT_EQ(shown.first(), statusText(c.status));
    // Only the no-errors status may contain the word "sukces".
    EXPECT_EQ(shown.first().contains(QStringLiteral("sukces")), c.status == Status::NoErrors);
    if (c.problem)
      EXPECT_TRUE(shown.mid(1).join(QLatin1Char(' ')).contains(QString::fromUtf8(c.problem)))
          << w->information().toStdString();
    else
      EXPECT_EQ(shown.size(), 1) << w->information().toStdString();
    // A table that is not there is not looked into at all.
    EXPECT_EQ(bars(*w), c.status == Status::CannotRebuild ? (QList<int>{0, 0, 0, 0}) : (QList<int>{100, 100, 100, 0}));
    // No override cursor may remain after verify.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join(QLatin1Char('|')).toStdString();
}

// Rebuilding pro_data without its Lp_main index rewrites all 200 rows and creates the index again
// under its physical name. It fills the rebuild bar, and the window shows one more index than
// before.
TEST_F(TabRepairTest, RebuildMakesTheMissingIndexAgainAndSaysWhatItDid) {
  dropIndex(QStringLiteral("pro_data"), QStringLiteral("Lp_main"));
  auto w = windowOn(QStringLiteral("pro_data"));
  const int indexesBefore = text(*w, "lbIndeksy").toInt();
  w->rebuild();
  EXPECT_EQ(lines(*w), (QStringList{"Przebudowa zakończona poprawnie.", "Przepisane wiersze: 200.",
                                    statusText(Status::NoErrors)}));
  EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM pro_data")).toInt(), 200);
  EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                   {store::physicalIndexName(QStringLiteral("pro_data"), QStringLiteral("Lp_main"))})
                .toInt(),
            1);
  EXPECT_EQ(bars(*w).last(), 100);
  // The properties shown are the rebuilt table's.
  EXPECT_EQ(text(*w, "lbIndeksy").toInt(), indexesBefore + 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join(QLatin1Char('|')).toStdString();
}

// Without logger's ind_nazwa index, a second Parzelnia row can be inserted, making three rows. The
// rebuild keeps two and moves the one its keys refuse to logger_keyviol. That table joins the list
// while logger stays chosen.
TEST_F(TabRepairTest, RowsTheKeysRefuseAreNamedWithTheirSideTableWhichJoinsTheList) {
  dropIndex(QStringLiteral("logger"), QStringLiteral("ind_nazwa"));
  sql(QStringLiteral("INSERT INTO logger (NazwaSterow, TypSterow) VALUES ('Parzelnia', 'pvx084r')"));
  auto w = windowOn(QStringLiteral("logger"));
  w->rebuild();
  EXPECT_EQ(lines(*w), (QStringList{"Przebudowa zakończona poprawnie.", "Przepisane wiersze: 2.",
                                    "Wiersze odrzucone przez klucze: 1, odłożone do tabeli logger_keyviol.",
                                    statusText(Status::NoErrors)}));
  const auto* tables = child<QComboBox>(*w, "cbTabela");
  EXPECT_TRUE(items(tables).contains(QStringLiteral("logger_keyviol")));
  EXPECT_EQ(tables->currentText(), QStringLiteral("logger"));
  // Set aside when the clock said.
  EXPECT_EQ(scalar(QStringLiteral("SELECT Odrzucony FROM logger_keyviol")).toString(), clock_.now().dateTimeText());
}

// The table is dropped after the window chose it. The rebuild reports an error with its reason,
// and the table leaves the list.
TEST_F(TabRepairTest, ARebuildThatCannotBeDoneSaysSoWithTheReason) {
  auto w = windowOn(QStringLiteral("pro_data"));
  sql(QStringLiteral("DROP TABLE pro_data"));
  w->rebuild();
  EXPECT_EQ(lines(*w), (QStringList{"Przebudowa zakończona z błędem.", "Brak tabeli pro_data"}));
  EXPECT_FALSE(items(child<QComboBox>(*w, "cbTabela")).contains(QStringLiteral("pro_data")));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// pro_main's counter is put behind the largest key, 5. Setting it shows the before and after
// values in two dialogs, writes 5 and commits.
TEST_F(TabRepairTest, ACounterBehindIsShownSetAndReadBack) {
  sql(QStringLiteral("UPDATE sqlite_sequence SET seq = 2 WHERE name = 'pro_main'"));
  auto w = windowOn(QStringLiteral("pro_main"));
  // Another connection sees that something was committed (the test below
  // relies on it to see that nothing was).
  store::Database watcher(dataDir());
  const QVariant before = watcher.scalar(QStringLiteral("PRAGMA data_version"));
  w->setCounter();
  EXPECT_EQ(dialogs_.texts(),
            (QStringList{"AKTUALNY LICZNIK JEST: 2, POWINIEN BYĆ: 5", "PO: AKTUALNY LICZNIK JEST: 5"}));
  EXPECT_EQ(counterOf(QStringLiteral("pro_main")), 5);
  EXPECT_NE(watcher.scalar(QStringLiteral("PRAGMA data_version")), before);
  watcher.closeConnection();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A counter equal to or ahead of the largest key, and a table with no counter, each give one
// information message and leave the file unwritten.
TEST_F(TabRepairTest, ASoundCounterOrATableWithoutOneIsLeftAsItIs) {
  struct Case {
    const char* table;
    qint64 counter;  // set before; -1: the table has none
    const char* said;
  };
  const Case cases[] = {
      {"pro_main", 5, "Wszystko OK"},   // equal to the largest key
      {"pro_main", 40, "Wszystko OK"},  // ahead of it: rows were deleted
      {"tmp_proc", -1, "Tabela tmp_proc nie ma pola z automatycznym numerem: nie ma licznika do ustawienia."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    // The cases run in order on one database: 5 is set, then 40, and tmp_proc's -1 sets nothing.
    if (c.counter >= 0) sql(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {c.counter, c.table});
    auto w = windowOn(QLatin1String(c.table));
    // Another connection sees whether anything was committed meanwhile.
    store::Database watcher(dataDir());
    const QVariant before = watcher.scalar(QStringLiteral("PRAGMA data_version"));
    const QVariant counterBefore = scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {c.table});
    dialogs_.clear();
    w->setCounter();
    EXPECT_EQ(dialogs_.texts(), QStringList{QString::fromUtf8(c.said)});
    EXPECT_EQ(dialogs_.shown().first().kind, Dialogs::Kind::Information);
    // Both the counter and data_version must equal their values from before setCounter.
    EXPECT_EQ(scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {c.table}), counterBefore);
    EXPECT_EQ(watcher.scalar(QStringLiteral("PRAGMA data_version")), before) << "something was written";
    watcher.closeConnection();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

}  // namespace
