// The CSV export read back: the process list equals the grid's rows, the
// samples come in their type's columns with the grid's hidden values empty.
#include "store/module/csvexport.h"

#include <QDir>
#include <QFile>

#include "store/engine/datasetmodel.h"
#include "store/module/samplecolumns.h"
#include "tests/store/storefixture.h"

using namespace store;
using store_testing::ModuleTest;

namespace {

// A reader written from RFC 4180 for the test, apart from the code under
// test: ';' between fields, CR LF between records, quoted fields with
// doubled quotes.
QList<QStringList> readCsv(const QByteArray& bytes) {
  // The reader drops these three UTF-8 bytes before decoding, so a missing mark also shifts every
  // later check.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "the byte-order mark Excel needs";
  const QString text = QString::fromUtf8(bytes.mid(3));
  QList<QStringList> rows;
  QStringList row;
  QString cell;
  bool quoted = false;
  // The scan is a two-state walk: quoted tells whether ';' and CR LF are data or separators.
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // Inside quotes, a doubled quote stands for one quote character, and both are consumed. A
      // single quote ends the quoted part.
      if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
        cell += c;
        ++i;
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char(';')) {
      row.append(cell);
      cell.clear();
    } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
      row.append(cell);
      rows.append(row);
      row.clear();
      cell.clear();
      ++i;
    } else {
      // Outside quotes an LF is an error, so every line break in the data must reach the file
      // inside quotes.
      EXPECT_NE(c, QLatin1Char('\n')) << "a bare line feed outside quotes";
      cell += c;
    }
  }
  // Text after the last CR LF is never appended to rows, so a final record without its terminator
  // is caught here rather than lost silently.
  EXPECT_TRUE(row.isEmpty() && cell.isEmpty()) << "the last record ends with CR LF";
  return rows;
}

class CsvExportTest : public ModuleTest {
 protected:
  void sql(const QString& statement, const QVariantList& binds = {}) { dm().database().exec(statement, binds); }
};

TEST_F(CsvExportTest, TheProcessListReadBackEqualsTheGridsRows) {
  // Mode 2 uses the given mask. Registers 0 and 2 get names, and those names become the headers of
  // columns T1 and T3.
  StationSettings s = withIdMode(2, QStringLiteral("AAAA1122"));
  s.setText(StationSettings::RegisterNames, QStringLiteral("Osłonka"), 0);
  s.setText(StationSettings::RegisterNames, QStringLiteral("Średnica"), 2);  // T3: not in the mask, shown empty
  open(s);
  // Each name exercises one quoting rule: a ';' inside a field, doubled quotes, and an embedded CR
  // LF.
  sql(QStringLiteral("INSERT INTO pro_name VALUES ('1111', 'Kiełbasa żywiecka; gruba')"));
  sql(QStringLiteral("INSERT INTO pro_name VALUES ('2222', 'Szynka \"od szefa\"')"));
  sql(QStringLiteral("INSERT INTO pro_name VALUES ('3333', 'Łosoś\r\nwędzony')"));
  sql(QStringLiteral("INSERT INTO t1 VALUES ('55', 'Naturalna')"));
  const int k1 = addController(QStringLiteral("Wędzarnia Ćma"));
  const int k2 = addController(QStringLiteral("Komora 2"));
  addProcess(k1, at(2024, 3, 1, 8), QStringLiteral("11115566"), 3);
  addProcess(k2, at(2024, 3, 2, 9), QStringLiteral("22225566"), 0);
  // This is the earliest process. It comes first in the grid, as rows[1] shows, and its seconds
  // survive into the text.
  addProcess(k1, at(2024, 2, 28, 23, 59, 59), QStringLiteral("33330000"), 12);
  addProcess(k2, at(2024, 3, 3), QStringLiteral("44445566"), 4);
  // The filter holds: only controller 1's processes.
  dm().processFilter.controller = k1;

  // processListCsv honours the controller filter on its own, before applyProcessFilter is ever
  // called: header plus two processes of k1 gives 3 rows.
  const CsvTable table = processListCsv(dm());
  const QList<QStringList> rows = readCsv(csvBytes(table));
  const QStringList columns{QStringLiteral("Lp"),         QStringLiteral("DataGodzina"),
                            QStringLiteral("Id_procesu"), QStringLiteral("nazwa_procesu"),
                            QStringLiteral("NrProgramu"), QStringLiteral("Nazwa_sterownika"),
                            QStringLiteral("KoniecDT"),   QStringLiteral("T1"),
                            QStringLiteral("T3")};
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0], (QStringList{"Lp", "Data, godzina", "ID wyrobu", "Nazwa procesu", "Program", "Sterownik",
                                  "Koniec procesu", "Osłonka", "Średnica"}));
  dm().applyProcessFilter();
  // The grid over the same table and columns is the reference. Every exported cell must equal the
  // grid's display text.
  DatasetModel grid(*dm().Tab_procmain, columns);
  ASSERT_EQ(grid.rowCount(), 2);
  for (int r = 0; r < grid.rowCount(); ++r)
    for (int c = 0; c < columns.size(); ++c)
      EXPECT_EQ(rows[r + 1][c], grid.data(grid.index(r, c)).toString()) << "row " << r << ", " << c;
  EXPECT_EQ(rows[1][3], QStringLiteral("Łosoś\r\nwędzony"));
  EXPECT_EQ(rows[1][1], QStringLiteral("2024-02-28 23:59:59"));
  EXPECT_EQ(rows[2][3], QStringLiteral("Kiełbasa żywiecka; gruba"));
  // The same row has id 11115566 under mask AAAA1122. Its name comes from pro_name key '1111', and
  // its T1 value comes from t1 key '55'.
  EXPECT_EQ(rows[2][7], QStringLiteral("Naturalna"));

  // Every process without the filter, a quote inside a name.
  dm().processFilter.controller = 0;
  // Unfiltered, the list has four processes plus the header. Ordered by date, the 2024-03-02
  // process (22225566, Szynka) is the third data row, all[3].
  const QList<QStringList> all = readCsv(csvBytes(processListCsv(dm())));
  ASSERT_EQ(all.size(), 5);
  EXPECT_EQ(all[3][3], QStringLiteral("Szynka \"od szefa\""));
}

TEST_F(CsvExportTest, SamplesComeInTheirTypesColumnsWithHiddenValuesEmpty) {
  StationSettings s;
  // Type 11 shows this label as the smoke column's header.
  s.setText(StationSettings::SmokeLabel, QStringLiteral("Dym"));
  open(s);
  // "TYP: xyz" matches no known type, so its process is exported with type 1's columns.
  const int unknown = addController(QStringLiteral("Stara"), QStringLiteral("TYP: xyz"));
  const int tdz = addController(QStringLiteral("Rozmrażalnia"), QStringLiteral("tdz6000"));
  const qint64 p1 = addProcess(unknown, at(2024, 3, 1));
  const qint64 p2 = addProcess(tdz, at(2024, 3, 1));
  const QString insert = QStringLiteral(
      "INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, NrFazy, CzasCyklu, TempKomory, TempBatonu, Wilgotn, "
      "ZadTempKomory, ZadTempBatonu, ZadWilgotn, ZadCzasCyklu, AlarmStatus, Temp_Smoke) "
      "VALUES (?, '2024-03-01 10:00:00.000', 2, 1, '00:05:00.000', ?, ?, ?, 80, -300, 0, '01:30:00.000', 0, ?)");
  // The first sample reads back as follows. The chamber value 65.56 becomes "65,6": one decimal,
  // comma separator. The core value -300.0 and humidity 0 become empty cells.
  sql(insert, {p1, 65.56, -300.0, 0, 123});
  sql(insert, {p1, 0.0, 21.5, 45, 0});
  sql(insert, {p2, -300.0, 4.0, 0, -3000});

  const QList<QStringList> one = readCsv(csvBytes(*processSamplesCsv(dm(), p1)));
  QStringList typeOne;
  // The expected header is type 1's shown columns in their order.
  for (const SampleColumn& c : sampleColumns(1))
    if (c.shown()) typeOne.append(c.title);
  ASSERT_EQ(one.size(), 3);
  EXPECT_EQ(one[0], typeOne) << "an unknown type takes type 1's columns";
  // Data, Faza, Cykl, Czas C., T.Batonu, T.Komory, Wilgotn., Zad.czas.C,
  // Zad.T.Bat., Zad.T.Kom., Zad.Wilg., Alarm.
  EXPECT_EQ(one[1].mid(0, 11),
            (QStringList{"2024-03-01 10:00:00", "1", "2", "00:05:00", "", "65,6", "", "01:30:00", "", "80", "0"}));
  EXPECT_EQ(one[2].mid(4, 3), (QStringList{"21,5", "0,0", "45"})) << "zero shows outside the humidity column";

  const QList<QStringList> two = readCsv(csvBytes(*processSamplesCsv(dm(), p2)));
  ASSERT_EQ(two.size(), 2);
  const int smoke = static_cast<int>(two[0].indexOf(QStringLiteral("Dym")));
  ASSERT_GE(smoke, 0) << "type 11 shows the smoke column under the station's label";
  // Type 11 rules: the smoke reading -3000 is empty, the chamber value -300.0 is empty, and the
  // core value 4.0 shows as "4,0".
  EXPECT_EQ(two[1][smoke], QString()) << "-300.0 degrees of smoke";
  EXPECT_EQ(two[1][5], QString());
  EXPECT_EQ(two[1][4], QStringLiteral("4,0"));

  // For a process that does not exist, the result is empty rather than a header-only table.
  EXPECT_FALSE(processSamplesCsv(dm(), 999));
}

TEST_F(CsvExportTest, FormulasStayTextAndTheFileIsWrittenWhole) {
  open();
  // The key is the name's qHash modulo 100000000, at most eight digits. The same expression below
  // links each process to its name.
  for (const char* name : {"=HYPERLINK(\"http://x\")", "+48 tłuste", "-20% soli", "@SUMA(A1)", "Zwykła"})
    sql(QStringLiteral("INSERT INTO pro_name VALUES (?, ?)"),
        {QString::number(qHash(QByteArray(name)) % 100000000), QString::fromUtf8(name)});
  const int k = addController(QStringLiteral("K"));
  QStringList expected;
  for (const char* name : {"=HYPERLINK(\"http://x\")", "+48 tłuste", "-20% soli", "@SUMA(A1)", "Zwykła"}) {
    // The processes fall on March 1 to 5 in list order, so the exported order matches expected.
    addProcess(k, at(2024, 3, 1 + static_cast<int>(expected.size())),
               QString::number(qHash(QByteArray(name)) % 100000000));
    const QString n = QString::fromUtf8(name);
    // Names starting with '=', '+', '-' or '@' get a leading apostrophe; "Zwykła" is kept as it
    // is.
    expected.append(n.startsWith(QLatin1String("Zw")) ? n : QLatin1Char('\'') + n);
  }
  const CsvTable table = processListCsv(dm());
  QStringList names;
  // mid(1) drops the header; column 3 is the process name.
  for (const QStringList& row : readCsv(csvBytes(table)).mid(1)) names.append(row[3]);
  EXPECT_EQ(names, expected);

  const QString path = dir_.path(QStringLiteral("lista.csv"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // The old file is 100000 bytes, far longer than the export. A write that did not truncate would
  // leave old bytes at the end, and readAll would differ.
  old.write(QByteArray(100000, 'x'));
  old.close();
  QString error;
  ASSERT_TRUE(saveCsv(path, table, &error)) << error.toStdString();
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), csvBytes(table)) << "the old file replaced whole";
  // The directory does not exist, so saveCsv returns false and fills error.
  EXPECT_FALSE(saveCsv(dir_.path(QStringLiteral("brak/lista.csv")), table, &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
