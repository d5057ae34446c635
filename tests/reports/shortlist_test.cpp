// The short process list printed to PDF and read back with pdftotext: the
// title and its subtitle, the column header on every page, one line per
// process in the table's order, the page breaks and the footers.
#include "reports/shortlist.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "store/engine/dataset.h"
#include "tests/reports/refusingdevice.h"
#include "tests/support/pdftext.h"
#include "tests/store/storefixture.h"

namespace {

using reports::ShortList;

using testing_support::pdfPages;
using testing_support::pdfText;

// The Lp of every process line of a page, top to bottom.
QStringList processLines(const QString& pageText) {
  // A process line begins, after optional spaces, with its Lp and then a start time to the minute;
  // the capture is the Lp. The header and footer lines do not begin that way, so they are not
  // counted.
  static const QRegularExpression line(QStringLiteral("^\\s*(\\d+)\\s+\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\s"),
                                       QRegularExpression::MultilineOption);
  QStringList out;
  for (auto it = line.globalMatch(pageText); it.hasNext();) out.append(it.next().captured(1));
  return out;
}

class ShortListTest : public store_testing::ModuleTest {
 protected:
  ShortListTest() {
    open();
    dm().Tab_procmain->open();
  }

  // Prints the current Tab_procmain to lista.pdf with the fixed print time. Each call overwrites
  // the same file and returns its path.
  QString print(const QString& subtitle = {}) {
    const QString path = dir_.path(QStringLiteral("lista.pdf"));
    QString error;
    EXPECT_TRUE(reports::writeShortListPdf(path, *dm().Tab_procmain, subtitle, printedAt(), &error))
        << error.toStdString();
    return path;
  }
  static QDateTime printedAt() { return QDateTime(QDate(2024, 3, 1), QTime(12, 30, 5)); }

  // Processes an hour apart from 2024-02-01. The refresh makes the table, and so the print, see
  // them.
  void addProcesses(int count, int controller) {
    for (int i = 0; i < count; ++i) addProcess(controller, at(2024, 2, 1).addMs(i * 3'600'000LL));
    dm().Tab_procmain->refresh();
  }
};

// A filter from 2030 hides the only process. The table is empty, yet the printout still has one
// page with title, header and footer.
TEST_F(ShortListTest, AnEmptyListStillPrintsOnePageWithTitleHeaderAndFooter) {
  const int c = addController(QStringLiteral("K1"));
  addProcess(c, at(2024, 2, 1));
  dm().processFilter.active = true;
  dm().processFilter.from = at(2030, 1, 1);
  dm().applyProcessFilter();
  ASSERT_TRUE(dm().Tab_procmain->isEmpty());

  const QString pdf = print(ShortList::subtitle(dm().processFilter));
  ASSERT_EQ(pdfPages(pdf), 1);
  const QString text = pdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Lista procesów od: 2030-01-01"))) << text.toStdString();
  // pdftotext lays out the spaces by the words' positions: any run matches.
  static const QRegularExpression header(
      QStringLiteral("LP\\s+Data Godzina\\s+ID wyrobu\\s+Nazwa\\s+procesu\\s+Prog\\.\\s+Komora"));
  EXPECT_TRUE(header.match(text).hasMatch()) << text.toStdString();
  static const QRegularExpression footer(QStringLiteral("1\\.18\\s+Wydrukowano: 2024-03-01 12:30:05\\s+Strona 1"));
  EXPECT_TRUE(footer.match(text).hasMatch());
  EXPECT_TRUE(processLines(text).isEmpty());
}

TEST_F(ShortListTest, AFullPageStartsTheNextWithTheColumnHeaderOnly) {
  const int c = addController(QStringLiteral("K1"));
  addProcesses(150, c);
  // How many lines the first page holds, as printed.
  const QString first = pdfText(print(), 1);
  // The page size is measured from the output instead of fixed, so the test follows the layout.
  // Above 40 guards against a broken count.
  const int perPage = static_cast<int>(processLines(first).size());
  ASSERT_GT(perPage, 40) << first.toStdString();
  const QString second = pdfText(print(), 2);
  EXPECT_FALSE(second.contains(QStringLiteral("Lista procesów"))) << "the title is not repeated";
  EXPECT_TRUE(second.contains(QStringLiteral("ID wyrobu")) && second.contains(QStringLiteral("Komora")));
  EXPECT_TRUE(second.contains(QStringLiteral("Strona 2")));
  // The processes were added in Lp order, so the second page must start at perPage + 1.
  EXPECT_EQ(processLines(second).value(0), QString::number(perPage + 1)) << "no line lost or repeated";

  struct {
    int processes, pages;
  } const cases[] = {{perPage, 2}, {perPage - 1, 1}};  // rows deleted as it goes
  for (const auto& k : cases) {
    SCOPED_TRACE(k.processes);
    dm().database().exec(QStringLiteral("DELETE FROM pro_main WHERE Lp > ?"), {k.processes});
    dm().Tab_procmain->refresh();
    const QString pdf = print();
    ASSERT_EQ(pdfPages(pdf), k.pages);
    // Page one must hold every remaining process in both cases.
    EXPECT_EQ(processLines(pdfText(pdf, 1)).size(), k.processes);
    const QString last = pdfText(pdf, k.pages);
    EXPECT_TRUE(last.contains(QStringLiteral("Strona %1").arg(k.pages)));
    if (k.pages == 2) {
      EXPECT_TRUE(processLines(last).isEmpty());
      EXPECT_TRUE(last.contains(QStringLiteral("ID wyrobu")) && last.contains(QStringLiteral("Komora")));
      EXPECT_FALSE(last.contains(QStringLiteral("Lista procesów")));
    }
  }
}

// Every case sets a product id, which never reaches the subtitle. "to only" keeps its leading
// space, and an active filter without dates gives an empty string.
TEST_F(ShortListTest, SubtitleHoldsTheDatesTheActiveFilterSets) {
  struct {
    const char* what;
    bool active;
    DateTime from, to;
    const char* subtitle;
  } const cases[] = {
      {"filter off", false, at(2024, 3, 1), at(2024, 3, 5), ""},
      {"from only", true, at(2024, 3, 1), {}, "od: 2024-03-01"},
      {"to only", true, {}, at(2024, 3, 5), " do: 2024-03-05"},
      {"both", true, at(2024, 3, 1), at(2024, 3, 5), "od: 2024-03-01 do: 2024-03-05"},
      {"a product alone", true, {}, {}, ""},
  };
  for (const auto& k : cases) {
    store::ProcessFilter f;
    f.active = k.active;
    f.from = k.from;
    f.to = k.to;
    f.productId = QStringLiteral("1234");
    EXPECT_EQ(ShortList::subtitle(f), QString::fromUtf8(k.subtitle)) << k.what;
  }
  store::ProcessFilter fromOnly;
  fromOnly.active = true;
  fromOnly.from = at(2024, 3, 1);
  // The first extracted line is the title, Lista procesów, joined to the subtitle by one space.
  const QString title = pdfText(print(ShortList::subtitle(fromOnly))).split(QLatin1Char('\n')).value(0).trimmed();
  EXPECT_EQ(title, QStringLiteral("Lista procesów od: 2024-03-01"));
}

TEST_F(ShortListTest, LinesFollowTheTablesFilterAndOrderAndLeaveItsCursor) {
  // Polish letters in the names check that they survive both the PDF and pdftotext.
  const int smoke = addController(QStringLiteral("Wędzarnia Żółć"));
  const int other = addController(QStringLiteral("Parzelnia"));
  auto& names = *dm().Tab_procname;
  names.open();
  names.append();
  names.setValue(QStringLiteral("Id_procesu"), QStringLiteral("40050601"));
  names.setValue(QStringLiteral("Nazwaprocesu"), QStringLiteral("Szynka gotowana – łopatka źródlana"));
  names.post();
  // later is stored before earlier, so date order and Lp order differ. The other controller's
  // process sits between them and must be filtered out.
  const qint64 later = addProcess(smoke, at(2024, 3, 2, 6, 15), QStringLiteral("40050601"), 7);
  addProcess(other, at(2024, 3, 1, 5));
  const qint64 earlier = addProcess(smoke, at(2024, 3, 1, 6), QStringLiteral("40050601"), 123);
  dm().processFilter.controller = smoke;
  dm().applyProcessFilter();
  store::Dataset& t = *dm().Tab_procmain;
  // The cursor sits on the first row, and its Lp is kept to check that printing leaves it there.
  t.first();
  const qint64 current = t.value(QStringLiteral("Lp")).toLongLong();

  QString text = pdfText(print());
  // The table's current order is by start time, so earlier comes first though it was stored last.
  EXPECT_EQ(processLines(text), (QStringList{QString::number(earlier), QString::number(later)})) << "by date";
  EXPECT_EQ(t.value(QStringLiteral("Lp")).toLongLong(), current) << "the table's cursor is where it was";
  EXPECT_TRUE(text.contains(QStringLiteral("Wędzarnia Żółć"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Szynka gotowana – łopatka źródlana")));
  EXPECT_FALSE(text.contains(QStringLiteral("Parzelnia")));
  // The later process's line: Lp, start to the minute, product id, its name, program 7 and the
  // controller.
  static const QRegularExpression laterLine(
      QStringLiteral("%1\\s+2024-03-02 06:15\\s+40050601\\s+Szynka.*\\s7\\s+Wędzarnia").arg(later));
  EXPECT_TRUE(laterLine.match(text).hasMatch()) << text.toStdString();

  t.setIndexName(QString());  // ordered by Lp: the one stored first comes first
  text = pdfText(print());
  EXPECT_EQ(processLines(text), (QStringList{QString::number(later), QString::number(earlier)}));
}

TEST_F(ShortListTest, APrinterThatRefusesAPageOrTheJobIsAFailure) {
  const int c = addController(QStringLiteral("K1"));
  addProcesses(150, c);  // three pages
  // No subtitle and the fixed print time; the lambda prints the same table on each refusing
  // device.
  ShortList list({}, printedAt());
  report_testing::expectRefusalsToFail([&](QPagedPaintDevice& d) { return list.print(d, *dm().Tab_procmain); });
}

TEST_F(ShortListTest, AFileThatCannotBeWrittenIsReportedAndLeftAlone) {
  QString error;
  // The brak directory is never created, so the file cannot be opened.
  const QString path = dir_.path(QStringLiteral("brak/lista.pdf"));
  EXPECT_FALSE(reports::writeShortListPdf(path, *dm().Tab_procmain, {}, printedAt(), &error));
  EXPECT_FALSE(error.isEmpty());
  // A failed write leaves no partial file at the path.
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
