// The data module's services: lookups, program steps, process deletion,
// on-line registration, the process filter, the last processes and the
// external product base with its month prefixes.
#include <shapefil.h>

#include <QSqlQuery>

#include "store/engine/datasetmodel.h"
#include "store/engine/sqlvalue.h"
#include "store/module/datamodule2.h"
#include "tests/store/storefixture.h"

using namespace store;
using store_testing::ModuleTest;

namespace {

using ServicesTest = ModuleTest;

TEST_F(ServicesTest, ControllerLookups) {
  open();
  // addController returns the Id_numer the table assigned on post. Only this controller gets
  // option 1, which NameOptionOf reports below.
  const int a = addController(QStringLiteral("Wędzarnia"), QStringLiteral("TYP: pvx372"), 1);
  const int b = addController(QStringLiteral("Parzelnik"), QStringLiteral("TYP: pvx5300"));
  addController(QStringLiteral("Chłodnia"), QStringLiteral("typ: pvx372"));
  dm().Tab_logger->first();
  // This bookmark is compared at the end: no lookup below may move the logger table's current row.
  const auto here = dm().Tab_logger->bookmark();
  EXPECT_EQ(dm().ControllerField(a, QStringLiteral("nazwasterow")), QStringLiteral("Wędzarnia"));
  // The test never set KasujBufor, yet the lookup returns its stored value as text, so a boolean
  // column comes back as "True".
  EXPECT_EQ(dm().ControllerField(a, QStringLiteral("KasujBufor")), QStringLiteral("True"));
  // An unknown id and an unknown field both give an empty string, not an error.
  EXPECT_EQ(dm().ControllerField(99, QStringLiteral("nazwasterow")), QString());
  EXPECT_EQ(dm().ControllerField(a, QStringLiteral("nie_ma")), QString());
  EXPECT_EQ(dm().ControllerTypeById(b), QStringLiteral("TYP: pvx5300"));
  EXPECT_EQ(dm().ControllerByName(QStringLiteral("Parzelnik")).id, b);
  EXPECT_EQ(dm().ControllerByName(QStringLiteral("Parzelnik")).type, QStringLiteral("TYP: pvx5300"));
  // Names are compared with case, so "parzelnik" finds nothing and the id is -1.
  EXPECT_EQ(dm().ControllerByName(QStringLiteral("parzelnik")).id, -1);
  // Types are compared without case, so "TYP: pvx372" and "typ: pvx372" both match. The names come
  // back sorted, so Chłodnia comes before Wędzarnia although it was added later.
  EXPECT_EQ(dm().ControllerNamesOfType(QStringLiteral("typ: pvx372")), (QStringList{"Chłodnia", "Wędzarnia"}));
  // An empty type selects every controller.
  EXPECT_EQ(dm().ControllerNamesOfType({}).size(), 3);
  EXPECT_EQ(dm().NameOptionOf(a), 1);
  EXPECT_EQ(dm().NameOptionOf(b), 0);
  // An unknown controller reads as option 0, the same as one whose Opcja1 is 0.
  EXPECT_EQ(dm().NameOptionOf(99), 0);
  EXPECT_EQ(dm().Tab_logger->bookmark(), here) << "lookups keep the table where it was";
}

TEST_F(ServicesTest, TheSetupRowNamesItsController) {
  open();
  const int k = addController(QStringLiteral("Komora 5"));
  // The name is found by looking up Tab_Setup's ID_STEROWNIKA in the logger table.
  EXPECT_EQ(dm().SetupControllerName(), QString()) << "no setup row yet";
  Dataset& s = *dm().Tab_Setup;
  s.append();
  s.setValue(QStringLiteral("ID_STEROWNIKA"), k);
  s.post();
  EXPECT_EQ(dm().SetupControllerName(), QStringLiteral("Komora 5"));
}

TEST_F(ServicesTest, ThePrintoutModuleReadsVariablesAndOneProcessesSamples) {
  open();
  const int k = addController(QStringLiteral("K"));
  const qint64 a = addProcess(k, at(2024, 3, 1)), b = addProcess(k, at(2024, 3, 2));
  // The samples are interleaved a, b, b, a, b, so b owns three rows and a owns two. The counts
  // below show the query filters by Lp_main rather than taking a block of rows.
  for (qint64 lp : {a, b, b, a, b})
    dm().database().exec(QStringLiteral("INSERT INTO pro_data (Lp_main) VALUES (?)"), {lp});
  // A second module is built on the same database, the one the printout reads from.
  TDataModule2 dm2(dm().database());
  dm2.open(b);
  EXPECT_EQ(dm2.Q_IsProbka->recordCount(), 3);
  for (dm2.Q_IsProbka->first(); !dm2.Q_IsProbka->eof(); dm2.Q_IsProbka->next())
    EXPECT_EQ(dm2.Q_IsProbka->value(QStringLiteral("Lp_main")).toLongLong(), b);
  // setProcess requeries Q_IsProbka for another process without reopening the module, and 3 rows
  // become 2.
  dm2.setProcess(a);
  EXPECT_EQ(dm2.Q_IsProbka->recordCount(), 2);
  // Tab_Var maps a variable name to the table and field its value comes from.
  ASSERT_TRUE(dm2.Tab_Var->locate({QStringLiteral("Nazwa")}, {QStringLiteral("NAZWA_STEROWNIKA")}));
  EXPECT_EQ(dm2.Tab_Var->text(QStringLiteral("Tabela")), QStringLiteral("LOGGER.DB"));
  EXPECT_EQ(dm2.Tab_Var->text(QStringLiteral("Pole")), QStringLiteral("NazwaSterow"));
}

TEST_F(ServicesTest, TheGridModelShowsTitlesAndDisplayTexts) {
  open();
  const int k = addController(QStringLiteral("K"));
  const qint64 lp = addProcess(k, at(2024, 3, 1, 6, 30));
  dm().database().exec(
      QStringLiteral("INSERT INTO pro_data (Lp_main, TempKomory, CzasCyklu) VALUES (?, 65, '01:02:03.000')"), {lp});
  DatasetModel processes(*dm().Tab_procmain,
                         {QStringLiteral("Lp"), QStringLiteral("DataGodzina"), QStringLiteral("Nazwa_sterownika")});
  // There are two titles for three columns, so the third header falls back to its field name.
  processes.setTitles({QStringLiteral("Lp"), QStringLiteral("Data, godzina")});
  EXPECT_EQ(processes.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Data, godzina"));
  EXPECT_EQ(processes.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Nazwa_sterownika"));
  ASSERT_EQ(processes.rowCount(), 1);
  // The date and time show to the second, without the milliseconds the database keeps.
  EXPECT_EQ(processes.data(processes.index(0, 1)).toString(), QStringLiteral("2024-03-01 06:30:00"));
  EXPECT_EQ(processes.data(processes.index(0, 2)).toString(), QStringLiteral("K"));
  // The samples model follows Tab_procdata, which holds the current process's samples, so the
  // process table is moved to its first row before counting.
  DatasetModel samples(*dm().Tab_procdata, {QStringLiteral("TempKomory"), QStringLiteral("CzasCykluStr")});
  dm().Tab_procmain->first();
  ASSERT_EQ(samples.rowCount(), 1);
  EXPECT_EQ(samples.data(samples.index(0, 0)).toString(), QStringLiteral("65.0")) << "numbers show as #0.0";
  // CzasCykluStr is a derived field: the stored '01:02:03.000' shows without its milliseconds.
  EXPECT_EQ(samples.data(samples.index(0, 1)).toString(), QStringLiteral("01:02:03"));
  // A new process shows in the grid without anybody asking.
  addProcess(k, at(2024, 3, 2));
  EXPECT_EQ(processes.rowCount(), 2);
}

TEST_F(ServicesTest, ProgramAndConditionNamesByType) {
  open();
  auto& db = dm().database();
  db.exec(
      QStringLiteral("INSERT INTO prg_main (Nazwa_programu, Typ_sterownika) VALUES ('P1', 'typ: pvx372'), "
                     "('P2', 'typ: pvx5300'), ('P3', 'typ: pvx372')"));
  db.exec(
      QStringLiteral("INSERT INTO prg_war (Nazwa_warunku, Typ_sterownika) VALUES ('W1', 'TYP: PVX372'), "
                     "('W2', 'typ: pvx5300')"));
  // P1 and P3 carry exactly this type text, so P2 is left out.
  EXPECT_EQ(dm().ProgramNamesOfType(QStringLiteral("typ: pvx372")), (QStringList{"P1", "P3"}));
  EXPECT_EQ(dm().ProgramNamesOfType(QStringLiteral("TYP: pvx372")), QStringList{}) << "programs compare exactly";
  // The result is an optional list, and an empty type gives all three programs.
  EXPECT_EQ(dm().ProgramNamesOfType({})->size(), 3);
  EXPECT_EQ(dm().ConditionNamesOfType(QStringLiteral("typ: pvx372")), QStringList{"W1"}) << "conditions ignore case";
  // With both tables closed, the lookups return no list at all, which tests false, instead of an
  // empty list.
  dm().Tab_Programy->close();
  dm().Tab_prog_Warunki->close();
  EXPECT_FALSE(dm().ProgramNamesOfType({}));
  EXPECT_FALSE(dm().ConditionNamesOfType({}));
}

TEST_F(ServicesTest, ProgramStepsAreEditedOrAppendedAndDeletedTogether) {
  open();
  auto& db = dm().database();
  db.exec(QStringLiteral("INSERT INTO prg_main (Id, Nazwa_programu) VALUES (5, 'A'), (6, 'B')"));
  // The arguments map in order onto ID_Programu, Numer_Kroku, ID_Nazwa_Kroku, Ile_godzin,
  // Ile_minut, Temp_Komory, Temp_Batonu and Wilgotnosc, as the SELECT below reads them back.
  ASSERT_TRUE(dm().SaveProgramStep(5, 1, 2, 1, 30, 80, 72, 60));
  ASSERT_TRUE(dm().SaveProgramStep(5, 2, 3, 0, 45, 90, 75, 0));
  ASSERT_TRUE(dm().SaveProgramStep(6, 1, 1, 2, 0, 60, 50, 40));
  // Step 1 of program 5 exists already, so this call overwrites that row instead of adding a
  // fourth one, giving 4,2,15,85,70,55.
  ASSERT_TRUE(dm().SaveProgramStep(5, 1, 4, 2, 15, 85, 70, 55));
  QSqlQuery q =
      db.exec(QStringLiteral("SELECT ID_Programu, Numer_Kroku, ID_Nazwa_Kroku, Ile_godzin, Ile_minut, "
                             "Temp_Komory, Temp_Batonu, Wilgotnosc FROM prg_cykl ORDER BY 1, 2"));
  QStringList rows;
  while (q.next()) {
    QStringList cells;
    for (int i = 0; i < 8; ++i) cells.append(q.value(i).toString());
    rows.append(cells.join(','));
  }
  EXPECT_EQ(rows, (QStringList{"5,1,4,2,15,85,70,55", "5,2,3,0,45,90,75,0", "6,1,1,2,0,60,50,40"}));
  // Every step of program 5 is deleted, both rows, leaving program 6's single step.
  ASSERT_TRUE(dm().DeleteProgramSteps(5));
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM prg_cykl")).toInt(), 1);
  // Successful saves and deletes show no message; only the failed save below does.
  EXPECT_TRUE(dialogs_.texts().isEmpty());
  EXPECT_FALSE(dm().SaveProgramStep(5, 1, 1, 0, 0, 40000, 0, 0)) << "a value the field cannot hold";
  // A failed save returns false and reports through a single message box.
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Wystąpił błąd przy zapisie programu !")});
}

TEST_F(ServicesTest, DeletingAProcessDeletesItsSamplesFirst) {
  open();
  const int k = addController(QStringLiteral("K"));
  const qint64 keep = addProcess(k, at(2024, 3, 1)), gone = addProcess(k, at(2024, 3, 2));
  // keep gets one sample and gone gets two, so the counts below tell them apart.
  for (qint64 lp : {keep, gone, gone})
    dm().database().exec(QStringLiteral("INSERT INTO pro_data (Lp_main, TempKomory) VALUES (?, 1.5)"), {lp});
  // gone is made the current row of Tab_procmain, so the delete also has to move the table.
  ASSERT_TRUE(dm().Tab_procmain->locate({QStringLiteral("Lp")}, {gone}));
  dm().DeleteProcess(gone);
  auto& db = dm().database();
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data WHERE Lp_main = ?"), {gone}).toInt(), 0);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data WHERE Lp_main = ?"), {keep}).toInt(), 1);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main")).toInt(), 1);
  // After the delete, the table's current row is the remaining process.
  EXPECT_EQ(dm().Tab_procmain->value(QStringLiteral("Lp")).toLongLong(), keep);
  dm().DeleteProcess(keep);  // not the current row of the table any more: the same result
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main")).toInt(), 0);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data")).toInt(), 0);
}

TEST_F(ServicesTest, OnlineRegistrationStoresAProcessAndItsSamples) {
  open(withIdMode(1));
  const int k = addController(QStringLiteral("K"));
  dm().Tab_procmain->first();
  const auto here = dm().Tab_procmain->bookmark();
  // OpenOnlineProcess inserts a pro_main row for controller k with program 12 and returns its Lp,
  // without moving Tab_procmain off the bookmark taken above.
  const qint64 lp = dm().OpenOnlineProcess(k, 12, at(2024, 3, 1, 6, 0));
  EXPECT_EQ(dm().Tab_procmain->bookmark(), here);
  auto& db = dm().database();
  QSqlQuery p = db.exec(
      QStringLiteral("SELECT Id_sterownika, DataGodzina, NrProgramu, ID_Mask FROM pro_main WHERE Lp = ?"), {lp});
  ASSERT_TRUE(p.next());
  EXPECT_EQ(p.value(0).toInt(), k);
  // The start is stored as text, with milliseconds.
  EXPECT_EQ(p.value(1).toString(), QStringLiteral("2024-03-01 06:00:00.000"));
  EXPECT_EQ(p.value(2).toInt(), 12);
  EXPECT_EQ(p.value(3).toString(), QStringLiteral("AAAABBBB"));
  // The controller's tmp_proc row now points at the new process, which makes it that controller's
  // last process.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT LP_MAIN FROM tmp_proc WHERE ID_STEROWNIKA = ?"), {k}).toLongLong(), lp);

  // The alarm byte is translated, not copied: 0x60 is stored as AlarmStatus 9, while 0x00 below is
  // stored as 0.
  dm().AppendOnlineSample(lp, at(2024, 3, 1, 6, 5), 2, 0x60, QStringLiteral("75.5"), QStringLiteral("40.1"),
                          QStringLiteral("55"), QStringLiteral("80"), QStringLiteral("60"), QStringLiteral("25:10"),
                          QStringLiteral("01:30"));
  dm().AppendOnlineSample(lp, at(2024, 3, 1, 6, 10), 2, 0x00, QStringLiteral("76"), QStringLiteral("41"),
                          QStringLiteral("54"), QStringLiteral("80"), QStringLiteral("60"), QString(),
                          QStringLiteral("01:30"));
  // ZadTempBatonu and Temp_Smoke get no text from the call and stay NULL. The cycle time "25:10"
  // is read as hours and minutes, so 25 hours wrap to 01:10.
  QSqlQuery s = db.exec(QStringLiteral("SELECT NrFazy, AlarmStatus, TempKomory, TempBatonu, Wilgotn, ZadTempKomory, "
                                       "ZadWilgotn, CzasCyklu, ZadCzasCyklu, ZadTempBatonu, Temp_Smoke, NrCyklu "
                                       "FROM pro_data WHERE Lp_main = ? ORDER BY Lp"),
                        {lp});
  ASSERT_TRUE(s.next());
  EXPECT_EQ(s.value(0).toInt(), 2);
  EXPECT_EQ(s.value(1).toInt(), 9);
  EXPECT_DOUBLE_EQ(s.value(2).toDouble(), 75.5);
  EXPECT_DOUBLE_EQ(s.value(3).toDouble(), 40.1);
  EXPECT_EQ(s.value(4).toInt(), 55);
  EXPECT_EQ(s.value(5).toInt(), 80);
  EXPECT_EQ(s.value(6).toInt(), 60);
  EXPECT_EQ(s.value(7).toString(), QStringLiteral("01:10:00.000")) << "hours wrap at a day";
  EXPECT_EQ(s.value(8).toString(), QStringLiteral("01:30:00.000"));
  EXPECT_TRUE(s.value(9).isNull());
  EXPECT_TRUE(s.value(10).isNull());
  EXPECT_EQ(s.value(11).toInt(), 2);
  ASSERT_TRUE(s.next());
  // The second sample has no cycle time. It stores phase 1 and a zero time, although the call
  // passed the same 2 as the first.
  EXPECT_EQ(s.value(0).toInt(), 1);
  EXPECT_EQ(s.value(1).toInt(), 0);
  EXPECT_EQ(s.value(7).toString(), QStringLiteral("00:00:00.000"));
  // A text that is no number stores nothing.
  EXPECT_THROW(dm().AppendOnlineSample(lp, at(2024, 3, 1, 6, 15), 2, 0, QStringLiteral("--------"), QStringLiteral("1"),
                                       QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), {}, {}),
               StoreError);
  // The failed append left no partial row: there are still only the two samples.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data")).toInt(), 2);
}

class FilterTest : public ModuleTest {
 protected:
  // Sets the module's filter, applies it to Tab_procmain and returns the Lp of each row that
  // passes, in the table's order.
  QList<qint64> passing(const ProcessFilter& f) {
    dm().processFilter = f;
    dm().applyProcessFilter();
    QList<qint64> out;
    Dataset& m = *dm().Tab_procmain;
    for (m.first(); !m.eof(); m.next()) out.append(m.value(QStringLiteral("Lp")).toLongLong());
    return out;
  }
};

TEST_F(FilterTest, TheAcceptRuleWithWholeDayBounds) {
  open();
  const int a = addController(QStringLiteral("A")), b = addController(QStringLiteral("B"));
  // The four processes fall just before, at the start, at the end and just after the day mar1,
  // with different identifiers and programs, so each criterion separates them.
  const qint64 p1 = addProcess(a, at(2024, 2, 29, 23, 59, 59), QStringLiteral("12345678"), 0);
  const qint64 p2 = addProcess(a, at(2024, 3, 1, 0, 0), QStringLiteral("1234"), 5);
  const qint64 p3 = addProcess(b, at(2024, 3, 1, 23, 59), QStringLiteral("12345678"), 5);
  const qint64 p4 = addProcess(a, at(2024, 3, 2, 0, 0), QStringLiteral("87654321"), 7);
  const DateTime mar1 = at(2024, 3, 1);
  struct Case {
    const char* what;
    ProcessFilter filter;
    QList<qint64> expected;
  };
  // The filter fields are, in order: controller (0 for any), active, from-date, to-date,
  // identifier and program (-1 for any).
  const Case cases[] = {
      {"inactive: everything", {}, {p1, p2, p3, p4}},
      {"inactive: the controller still applies", {a, false, mar1, mar1, QStringLiteral("1234"), 5}, {p1, p2, p4}},
      {"one whole day", {0, true, mar1, mar1, {}, -1}, {p2, p3}},
      {"only a to-date", {0, true, {}, mar1, {}, -1}, {p1, p2, p3}},
      {"only a from-date", {0, true, mar1, {}, {}, -1}, {p2, p3, p4}},
      {"the whole identifier", {0, true, {}, {}, QStringLiteral("1234"), -1}, {p2}},
      {"program 0 is a criterion", {0, true, {}, {}, {}, 0}, {p1}},
      {"everything together", {b, true, mar1, mar1, QStringLiteral("12345678"), 5}, {p3}},
  };
  for (const Case& c : cases) EXPECT_EQ(passing(c.filter), c.expected) << c.what;
  // The condition is that of the filter the windows set last.
  dm().Tab_procmain->setFiltered(false);
  EXPECT_EQ(dm().Tab_procmain->recordCount(), 4);
}

TEST_F(ServicesTest, TheLastProcessesAreRebuiltAtStart) {
  open();
  const int a = addController(QStringLiteral("A")), b = addController(QStringLiteral("B"));
  addController(QStringLiteral("C"));
  addProcess(a, at(2024, 3, 5));
  // newestA has the latest start of A but is not the last one inserted, so the rebuild must choose
  // by DataGodzina, not by insertion order.
  const qint64 newestA = addProcess(a, at(2024, 3, 9));
  addProcess(a, at(2024, 3, 7));
  const qint64 newestB = addProcess(b, at(2024, 1, 1));
  // tmp_proc is emptied and given a row for an unknown controller, so only a rebuild at the next
  // open can produce the expected rows.
  dm().database().exec(QStringLiteral("DELETE FROM tmp_proc"));
  dm().database().exec(QStringLiteral("INSERT INTO tmp_proc (ID_STEROWNIKA, LP_MAIN) VALUES (9, 99)"));
  open();
  QSqlQuery q = dm().database().exec(QStringLiteral("SELECT ID_STEROWNIKA, LP_MAIN FROM tmp_proc ORDER BY 1"));
  QStringList rows;
  while (q.next()) rows.append(QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toLongLong()));
  // Controller C has no process and gets no row, and the stray 9:99 row is gone.
  EXPECT_EQ(rows,
            (QStringList{QStringLiteral("%1:%2").arg(a).arg(newestA), QStringLiteral("%1:%2").arg(b).arg(newestB)}));
}

TEST_F(ServicesTest, DetachedSamplesShowEveryRowUntilAttachedAgain) {
  open();
  const int k = addController(QStringLiteral("K"));
  const qint64 p1 = addProcess(k, at(2024, 3, 1)), p2 = addProcess(k, at(2024, 3, 2));
  for (qint64 lp : {p1, p2, p2})
    dm().database().exec(QStringLiteral("INSERT INTO pro_data (Lp_main) VALUES (?)"), {lp});
  // The refresh lets the tables see the samples inserted directly into the database.
  dm().Tab_procmain->refresh();
  ASSERT_TRUE(dm().Tab_procmain->locate({QStringLiteral("Lp")}, {p2}));
  // While attached, Tab_procdata shows only the two samples of the current process, p2.
  EXPECT_EQ(dm().Tab_procdata->recordCount(), 2);
  // Once detached, the process table's controls are disabled and the samples table shows all three
  // rows, whatever the current process.
  dm().DetachSamples();
  EXPECT_TRUE(dm().Tab_procmain->controlsDisabled());
  EXPECT_EQ(dm().Tab_procdata->recordCount(), 3);
  dm().AttachSamples();
  EXPECT_FALSE(dm().Tab_procmain->controlsDisabled());
  EXPECT_EQ(dm().Tab_procdata->recordCount(), 2);
}

// A product base of another system: a dBase file with the identifier,
// name, month and year of every product.
void writeProductBase(const QString& path, const QList<std::tuple<int, const char*, int, int>>& rows) {
  // The file is written with shapelib, and each tuple becomes record i, its fields in the order
  // added below.
  DBFHandle h = DBFCreate(path.toLocal8Bit().constData());
  ASSERT_NE(h, nullptr);
  // IDW, MIES and ROK are numeric with no decimals, and NAZWA is text of up to 40 characters.
  DBFAddField(h, "IDW", FTDouble, 10, 0);
  DBFAddField(h, "NAZWA", FTString, 40, 0);
  DBFAddField(h, "MIES", FTDouble, 2, 0);
  DBFAddField(h, "ROK", FTDouble, 4, 0);
  int i = 0;
  for (const auto& [id, name, month, year] : rows) {
    DBFWriteDoubleAttribute(h, i, 0, id);
    DBFWriteStringAttribute(h, i, 1, name);
    DBFWriteDoubleAttribute(h, i, 2, month);
    DBFWriteDoubleAttribute(h, i, 3, year);
    ++i;
  }
  DBFClose(h);
}

// These settings switch the module to the external base at path and name the four fields it reads.
StationSettings externalBase(const QString& path, int mode) {
  StationSettings s;
  s.setNumber(StationSettings::IdMode, mode);
  s.setNumber(StationSettings::ExternalBase, 1);
  s.setText(StationSettings::ExternalBasePath, path);
  s.setText(StationSettings::ExternalIdField, QStringLiteral("IDW"));
  s.setText(StationSettings::ExternalNameField, QStringLiteral("NAZWA"));
  s.setText(StationSettings::ExternalMonthField, QStringLiteral("MIES"));
  s.setText(StationSettings::ExternalYearField, QStringLiteral("ROK"));
  return s;
}

TEST_F(ServicesTest, TheExternalBaseNamesProcessesThroughTheMonthPrefixes) {
  const QString base = dir_.path(QStringLiteral("wyroby.dbf"));
  // Prefixes: February 2024 up to 11, March 2024 up to 12 (13 in January
  // 2025 whose previous month is December 2024).
  writeProductBase(base, {{111111, "Stara szynka", 2, 2024},
                          {121111, "Szynka", 3, 2024},
                          {122222, "Boczek", 3, 2024},
                          {112222, "Luty boczek", 2, 2024},
                          {99999, "Wcześniejszy", 1, 2024},
                          {131111, "Noworoczna", 1, 2025},
                          {141111, "Grudniowa", 12, 2024}});
  // Opening reads the file into temp_id, one prefix per month. Rm stores the month as the
  // two-digit year times 256 plus the month, so February 2024 is 24*256+2 = 6146 and January 2025
  // is 6401.
  open(externalBase(base, 1));
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join('|').toStdString();
  EXPECT_TRUE(dm().nameSource.external());
  EXPECT_TRUE(dm().nameSource.readOnly);
  QSqlQuery q = dm().database().exec(QStringLiteral("SELECT Rm, Prefix FROM temp_id ORDER BY Rm"));
  QStringList months;
  while (q.next()) months.append(QStringLiteral("%1=%2").arg(q.value(0).toInt()).arg(q.value(1).toInt()));
  // The rows in file order: a month older than the last one is skipped.
  EXPECT_EQ(months, (QStringList{"6146=11", "6147=12", "6401=13"}));
  const int k = addController(QStringLiteral("K"));
  struct Case {
    DateTime start;
    const char* id;
    const char* name;
  };
  // The identifier splits into two four-digit parts, and each is put after the month's prefix,
  // with the names found joined by three spaces. In March, "11112222" becomes 121111 and 122222,
  // which are Szynka and Boczek.
  const Case cases[] = {
      {at(2024, 3, 10), "11112222", "Szynka   Boczek"},
      {at(2024, 2, 10), "11112222", "Stara szynka   Luty boczek"},
      // April has no prefix of its own: March's is tried.
      {at(2024, 4, 10), "11110000", "Szynka"},
      {at(2024, 6, 10), "11110000", ""},
  };
  // June finds no prefix in June or in May, so its name stays empty: the fallback goes back only
  // one month.
  for (const Case& c : cases) {
    Dataset& m = *dm().Tab_procmain;
    // Each process is added and then located by its returned Lp, and the module fills in
    // nazwa_procesu on post.
    ASSERT_TRUE(m.locate({QStringLiteral("Lp")}, {addProcess(k, c.start, QString::fromLatin1(c.id))}));
    EXPECT_EQ(m.text(QStringLiteral("nazwa_procesu")), QString::fromUtf8(c.name)) << c.id;
  }
  // March falls back on February's prefix for a part it does not name.
  EXPECT_EQ(dm().ProcessName(QStringLiteral("2222"), 0, k, 24 * 256 + 3, {}), QStringLiteral("Boczek"));
  EXPECT_EQ(dm().ProcessName(QStringLiteral("11110000"), 0, k, 24 * 256 + 3, {}), QStringLiteral("Szynka"));
  // January's previous month is December of the year before.
  dm().database().exec(QStringLiteral("DELETE FROM temp_id WHERE Rm = 6401"));
  dm().database().exec(QStringLiteral("INSERT INTO temp_id VALUES (6401, 13), (6156, 14)"));
  // With 6401 holding prefix 13, "1111" becomes 131111, which is Noworoczna.
  EXPECT_EQ(dm().ProcessName(QStringLiteral("1111"), 0, k, 25 * 256 + 1, {}), QStringLiteral("Noworoczna"));
  dm().database().exec(QStringLiteral("UPDATE temp_id SET Prefix = 0 WHERE Rm = 6401"));
  // Prefix 0 counts as none, so January falls back to December of the year before (Rm 6156, prefix
  // 14) and finds 141111, which is Grudniowa.
  EXPECT_EQ(dm().ProcessName(QStringLiteral("1111"), 0, k, 25 * 256 + 1, {}), QStringLiteral("Grudniowa"));
  // A second start adds nothing.
  open(externalBase(base, 1));
  // Four rows remain: the two from the first start, 6401 put back, and 6156 added by hand. The
  // second start added none.
  EXPECT_EQ(dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM temp_id")).toInt(), 4);
}

TEST_F(ServicesTest, AnExternalBaseThatCannotBeOpenedFallsBackToTheLocalNames) {
  // brak.dbf is never written, so opening it fails.
  open(externalBase(dir_.path(QStringLiteral("brak.dbf")), 0));
  EXPECT_TRUE(
      dialogs_.texts().contains(QStringLiteral("Problem otwarcia pliku zewnętrznej bazy indeksów wyrobów!\r\nDostęp do "
                                               "zewnętrznej bazy zostanie tymczasowo wyłączony!")));
  EXPECT_FALSE(dm().nameSource.external());
  EXPECT_FALSE(dm().nameSource.readOnly);
  // Names fall back to the local pro_name table, which is writable.
  EXPECT_EQ(dm().nameSource.table, QStringLiteral("pro_name"));
  dm().database().exec(QStringLiteral("INSERT INTO pro_name VALUES ('12345678', 'Lokalna')"));
  // ProcessName then looks the whole identifier up in that local table.
  EXPECT_EQ(dm().ProcessName(QStringLiteral("12345678"), 0, 0, 0), QStringLiteral("Lokalna"));
}

}  // namespace
