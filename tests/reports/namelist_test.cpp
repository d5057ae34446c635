// The process-name list printed to PDF and read back with pdftotext: the
// title on the first page only, the column header of the page printed on
// every page, the names in the table's order with their Polish letters.
#include "reports/namelist.h"

#include <QProcess>
#include <QRegularExpression>

#include "store/engine/dataset.h"
#include "tests/reports/refusingdevice.h"
#include "tests/support/pdftext.h"
#include "tests/store/storefixture.h"

namespace {

using reports::q_WydrukNazwaProc;
using Kind = q_WydrukNazwaProc::Kind;

using testing_support::pdfText;

// Opens the store and both process-name tables, by product id and by program, so rows can be added
// before printing.
class NameListTest : public store_testing::ModuleTest {
 protected:
  NameListTest() {
    open();
    for (store::Dataset* t : {dm().Tab_procname.get(), dm().Tab_procName_prog.get()}) t->open();
  }
  // keyField is Id_procesu or PROGRAM, depending on the table.
  static void add(store::Dataset& t, const QString& keyField, const QVariant& key, const QString& name) {
    t.append();
    t.setValue(keyField, key);
    t.setValue(QStringLiteral("Nazwaprocesu"), name);
    t.post();
  }
  // Every call writes the same nazwy.pdf with a fixed print time, so the footer can be matched
  // exactly. A failed write fails the test and shows the error, but the path is still returned.
  QString print(Kind kind, const std::vector<q_WydrukNazwaProc::Row>& rows) {
    const QString path = dir_.path(QStringLiteral("nazwy.pdf"));
    QString error;
    EXPECT_TRUE(reports::writeNameListPdf(path, kind, rows, QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)), &error))
        << error.toStdString();
    return path;
  }
};

TEST_F(NameListTest, EachPageKindPrintsItsHeaderAndItsNames) {
  store::Dataset& byId = *dm().Tab_procname;
  add(byId, QStringLiteral("Id_procesu"), QStringLiteral("40050601"), QStringLiteral("Szynka gotowana – łopatka"));
  add(byId, QStringLiteral("Id_procesu"), QStringLiteral("10000000"), QStringLiteral("Żeberka wędzone źródlane"));
  store::Dataset& byProgram = *dm().Tab_procName_prog;
  add(byProgram, QStringLiteral("PROGRAM"), 12, QStringLiteral("Parzenie kiełbas ŚĆŃ"));
  add(byProgram, QStringLiteral("PROGRAM"), 7, QStringLiteral("Wędzenie gorące"));
  // The cursor starts on the first row, 10000000, and the last check expects it there after both
  // printouts.
  byId.first();

  // Each page kind with its table, its column header and its rows as regexes, in the order the
  // table yields them rather than the order they were added.
  struct {
    Kind kind;
    store::Dataset& table;
    const char* header;
    QStringList lines;  // key and name, in the table's order
  } const cases[] = {
      {Kind::ByProductId,
       byId,
       "ID wyrobu\\s+Nazwa procesu",
       {"10000000\\s+Żeberka wędzone źródlane", "40050601\\s+Szynka gotowana – łopatka"}},
      {Kind::ByProgram, byProgram, "Program\\s+Nazwa procesu", {"7\\s+Wędzenie gorące", "12\\s+Parzenie kiełbas ŚĆŃ"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(q_WydrukNazwaProc::keyTitle(k.kind).toStdString());
    const QString text = pdfText(print(k.kind, q_WydrukNazwaProc::rowsOf(k.table, k.kind)));
    // The title must be the first line of the extracted text.
    EXPECT_EQ(text.split(QLatin1Char('\n')).value(0).trimmed(), QStringLiteral("Lista nazw procesów"));
    QString pattern = QString::fromUtf8(k.header);
    // Joins the header and every key-name line with whitespace between, so the match fails if a
    // row is missing or out of order.
    for (const QString& line : k.lines) pattern += QStringLiteral("\\s+") + line;
    EXPECT_TRUE(QRegularExpression(pattern).match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Wydrukowano dnia: 2024-03-01 09:05:07\\s+Strona 1")).match(text).hasMatch());
  }
  EXPECT_EQ(byId.text(QStringLiteral("Id_procesu")), QStringLiteral("10000000")) << "the cursor stays";
}

TEST_F(NameListTest, LaterPagesRepeatTheColumnHeaderWithoutTheTitle) {
  std::vector<q_WydrukNazwaProc::Row> rows;
  // 150 rows, enough for the list to need a second page.
  for (int i = 1; i <= 150; ++i) rows.push_back({QString::number(i), QStringLiteral("Nazwa %1").arg(i)});
  const QString pdf = print(Kind::ByProgram, rows);
  const QString first = pdfText(pdf, 1);
  const QString second = pdfText(pdf, 2);
  EXPECT_TRUE(first.contains(QStringLiteral("Lista nazw procesów")));
  EXPECT_FALSE(second.contains(QStringLiteral("Lista nazw procesów")));
  // The multiline anchor requires the column header to start a line on page two, not merely appear
  // somewhere.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\s*Program\\s+Nazwa procesu"), QRegularExpression::MultilineOption)
                  .match(second)
                  .hasMatch())
      << second.toStdString();
  EXPECT_TRUE(second.contains(QStringLiteral("Strona 2")));
  // Every name once, over the pages.
  const QString all = pdfText(pdf);
  // The \b after the number stops "Nazwa 1" from matching inside "Nazwa 15" or "Nazwa 150", so a
  // count of 1 means that name printed exactly once.
  for (int i : {1, 75, 150}) EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("\\bNazwa %1\\b").arg(i))), 1) << i;
}

TEST_F(NameListTest, APrinterThatRefusesAPageOrTheJobIsAFailure) {
  std::vector<q_WydrukNazwaProc::Row> rows;
  for (int i = 1; i <= 150; ++i) rows.push_back({QString::number(i), QStringLiteral("Nazwa %1").arg(i)});
  q_WydrukNazwaProc list(Kind::ByProgram, QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)));
  // The same list and rows are printed on each refusing device in turn through the lambda.
  report_testing::expectRefusalsToFail([&](QPagedPaintDevice& d) { return list.print(d, rows); });
}

}  // namespace
