// The table printout of a process (QR_WYDRUK_TAB) printed to PDF and read
// back with pdftotext: its bands, the hidden values, page breaks, the
// title band's height, the range of samples and the empty process.
#include "reports/tableprintout.h"

#include <QFileInfo>
#include <QPdfWriter>

#include "store/module/samplerange.h"
#include "tests/reports/refusingdevice.h"
#include "tests/reports/tableprintfixture.h"

namespace {

using report_testing::pdfText;
using report_testing::pdfWords;
using reports::QR_WYDRUK_TAB;

// The fixed moment every print passes as its printed-on time. It appears in the footer as
// "2024-03-05 07:08:09", so printedMoments has to skip that line.
const QDateTime kPrinted(QDate(2024, 3, 5), QTime(7, 8, 9));

// titleLines takes the title's lines after macro expansion and returns at most three. A fourth
// line is dropped. A trailing empty or blank-only third line is dropped, and then an empty second
// line is dropped too. An empty middle line before a filled third line stays, and an empty list
// gives one empty line.
TEST(TablePrintoutTest, TitleBandLosesEmptyThirdThenSecondLine) {
  struct Case {
    QStringList expanded, expected;
  };
  const Case cases[] = {
      {{"A", "B", "C", "D"}, {"A", "B", "C"}},
      {{"A", "B", ""}, {"A", "B"}},
      {{"A", "", ""}, {"A"}},
      {{"A"}, {"A"}},
      {{}, {""}},
      {{"A", "", "C"}, {"A", "", "C"}},  // only a trailing empty line shrinks the band
      {{"A", "  ", ""}, {"A"}},
  };
  for (const Case& c : cases) {
    // Names each case by its lines joined with '|', so a failure shows which input produced it.
    SCOPED_TRACE(c.expanded.join('|').toStdString());
    EXPECT_EQ(QR_WYDRUK_TAB::titleLines(c.expanded), c.expected);
  }
}

class TablePrintoutPdfTest : public report_testing::TablePrintTest {
 protected:
  // The printout of the current process into `name` in the test's folder.
  QR_WYDRUK_TAB::Outcome print(const QString& name, const store::SampleRange& range = {}) {
    // pdf_ holds the path of the last file printed, which printedMoments and the checks read back.
    // Each call overwrites it.
    pdf_ = dir_.path(name);
    QPdfWriter writer(pdf_);
    writer.setResolution(300);
    // Prints the process current in Tab_procmain; an empty range means all its samples. The
    // outcome is returned without a check, so tests can also expect NoSamples.
    const auto outcome = reports::printProcessTable(dm(), writer, range, kPrinted);
    return outcome;
  }
  // The date-times of the detail lines, in printed order.
  QStringList printedMoments() const {
    QStringList out;
    // Matches a yyyy-MM-dd hh:mm:ss date-time. It is static, so the pattern is built once.
    static const QRegularExpression moment(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    for (const QString& line : pdfText(pdf_).split(QLatin1Char('\n'))) {
      const auto m = moment.match(line);
      // The footer's "Wydrukowano" line also holds a date-time (kPrinted), so it is left out. Only
      // the first match in each line is taken, so each detail line counts once.
      if (m.hasMatch() && !line.contains(QStringLiteral("Wydrukowano"))) out.append(m.captured());
    }
    return out;
  }
  QString pdf_;
};

// The controller's name and the settings carry Polish letters. The header and footer use the <NR>
// and <KOMORA> macros, which the rap_var rows added below resolve.
TEST_F(TablePrintoutPdfTest, BandsHiddenValuesAndPolishLettersOnOnePage) {
  const int c = addController(QStringLiteral("Wędzarnia Żółta"));
  const qint64 p = addProcess(c, at(2024, 3, 1, 8, 0), QStringLiteral("40050601"), 21);
  // A probe value of -300 marks an absent probe, and a humidity of 0 marks an unmeasured one; both
  // must print blank. The set humidity of 0 must still print.
  addSample(p, {at(2024, 3, 1, 8, 0), -300, -300, 0, 0});
  addSample(p, {at(2024, 3, 1, 8, 1), 71.5, 42.5, 63, 85});
  // Each rap_var row ties a macro name to a table and a field: NR to the process's Lp, KOMORA to
  // the controller's name.
  addVariable(QStringLiteral("NR"), QStringLiteral("PRO_MAIN.DB"), QStringLiteral("Lp"));
  addVariable(QStringLiteral("KOMORA"), QStringLiteral("LOGGER.DB"), QStringLiteral("NazwaSterow"));
  // Lines are split on \r\n. Three header lines fill the whole title band, and the footer's <NR>
  // is expanded as well.
  useSettings(QStringLiteral("Zakład mięsny \"Łódź\" - proces <NR>\r\nKomora: <KOMORA>\r\nZażółć gęślą jaźń"),
              QStringLiteral("Podpis technologa: ________\r\nśćźż <NR>"));
  makeCurrent(p);

  ASSERT_EQ(print(QStringLiteral("tabela.pdf")), QR_WYDRUK_TAB::Outcome::Printed);
  const QString text = pdfText(pdf_);
  for (const QString& expected :
       {QStringLiteral("Zakład mięsny \"Łódź\" - proces %1").arg(p), QStringLiteral("Komora: Wędzarnia Żółta"),
        QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("Rejestracje"), QStringLiteral("Zadane parametry"),
        QStringLiteral("rejestracji"), QStringLiteral("Komory [°C]"), QStringLiteral("tność [%]"),
        QStringLiteral("Podpis technologa: ________"), QStringLiteral("śćźż %1").arg(p),
        QStringLiteral("Wydrukowano dnia:"), QStringLiteral("2024-03-05 07:08:09"), QStringLiteral("Strona 1")})
    EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

  // The absent probes and the unmeasured humidity are blank; a set
  // humidity of 0 is a value and stays.
  EXPECT_FALSE(text.contains(QStringLiteral("-300"))) << text.toStdString();
  const QStringList lines = text.split(QLatin1Char('\n'));
  // Returns the first text line that holds the moment, with runs of whitespace collapsed, or an
  // empty string if no line does.
  const auto lineOf = [&](const QString& moment) {
    for (const QString& l : lines)
      if (l.contains(moment)) return l.simplified();
    return QString();
  };
  // Phase 3, cycle 2 and the cycle time lose their milliseconds. No core, chamber or humidity
  // values follow. Then come the cycle's set time and the fixed set values 72 and 80, and the set
  // humidity 0.
  EXPECT_EQ(lineOf(QStringLiteral("2024-03-01 08:00:00")),
            QStringLiteral("2024-03-01 08:00:00 3 2 00:05:00 01:30:00 72 80 0"));
  // The measured values print between the two times in this order: core 42.5, chamber 71.5,
  // humidity 63. The set humidity 85 comes last.
  EXPECT_EQ(lineOf(QStringLiteral("2024-03-01 08:01:00")),
            QStringLiteral("2024-03-01 08:01:00 3 2 00:05:00 42.5 71.5 63 01:30:00 72 80 85"));
  // Exactly the two samples print as detail lines.
  EXPECT_EQ(printedMoments().size(), 2);
}

TEST_F(TablePrintoutPdfTest, LongProcessRepeatsTheColumnHeaderOnEveryPage) {
  const int c = addController(QStringLiteral("K1"));
  const qint64 p = addProcess(c, at(2024, 3, 1, 6, 0));
  // 300 samples a minute apart from 06:00 end at 10:59.
  addSamples(p, at(2024, 3, 1, 6, 0), 300);  // more than one window of rows
  useSettings(QStringLiteral("Tytuł wydruku"), QStringLiteral("Stopka wydruku"));
  makeCurrent(p);

  ASSERT_EQ(print(QStringLiteral("dlugi.pdf")), QR_WYDRUK_TAB::Outcome::Printed);
  const QStringList moments = printedMoments();
  // Each sample prints exactly once, so page breaks neither drop nor repeat a line.
  ASSERT_EQ(moments.size(), 300) << "every sample once";
  EXPECT_EQ(moments.front(), QStringLiteral("2024-03-01 06:00:00"));
  EXPECT_EQ(moments.back(), QStringLiteral("2024-03-01 10:59:00"));

  int pages = 0;
  // The page count is the highest page number that holds any word.
  for (const auto& w : pdfWords(pdf_)) pages = std::max(pages, w.page);
  ASSERT_GE(pages, 3);
  // Every page must carry the column header and its own page number. The title may appear only on
  // page 1, and the footer text only on the last page.
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE(page);
    const QString text = pdfText(pdf_, page);
    EXPECT_TRUE(text.contains(QStringLiteral("Rejestracje")));
    EXPECT_TRUE(text.contains(QStringLiteral("Zadane parametry")));
    EXPECT_TRUE(text.contains(QStringLiteral("Strona %1").arg(page)));
    EXPECT_EQ(text.contains(QStringLiteral("Tytuł wydruku")), page == 1) << "the title on the first page only";
    EXPECT_EQ(text.contains(QStringLiteral("Stopka wydruku")), page == pages) << "the summary after the last line";
  }
}

TEST_F(TablePrintoutPdfTest, TitleBandIsAsHighAsItsLines) {
  const int c = addController(QStringLiteral("K1"));
  const qint64 p = addProcess(c, at(2024, 3, 1, 6, 0));
  addSamples(p, at(2024, 3, 1, 6, 0), 3);
  struct Case {
    const char* header;
    int lines;
  };
  const Case cases[] = {{"Pierwsza", 1},
                        {"Pierwsza\r\nDruga", 2},
                        {"Pierwsza\r\nDruga\r\n", 2},
                        {"Pierwsza\r\nDruga\r\nTrzecia", 3},
                        {"Pierwsza\r\n\r\nTrzecia", 3}};
  // From the top of the title's first line to the top of "Rejestracje".
  std::map<int, double> distance;
  // Each pass appends a new settings row, which becomes current, and prints the same three samples
  // under a different title.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.header);
    useSettings(QString::fromUtf8(k.header), QString());
    makeCurrent(p);
    // The file name takes settingsRows_, so each pass writes a new PDF.
    ASSERT_EQ(print(QStringLiteral("tytul%1.pdf").arg(settingsRows_)), QR_WYDRUK_TAB::Outcome::Printed);
    const auto words = pdfWords(pdf_);
    const auto* first = report_testing::firstWord(words, QStringLiteral("Pierwsza"));
    const auto* header = report_testing::firstWord(words, QStringLiteral("Rejestracje"));
    ASSERT_TRUE(first && header);
    // The distance measures the title band from its first line down to the column header.
    const double d = header->top - first->top;
    // The first case with a given line count sets the reference. Later cases with the same count
    // must land within 0.5 pt of it: "Pierwsza\r\nDruga\r\n" must match the two-line case.
    if (distance.contains(k.lines))
      EXPECT_NEAR(d, distance[k.lines], 0.5) << "the same lines, the same band";
    else
      distance[k.lines] = d;
  }
  // Each line of the band is one line of the title's font high, and the
  // column header follows a one-line title directly.
  const double line = distance[2] - distance[1];
  // With a 12 pt header font, one title line adds between 10 and 18 points.
  EXPECT_GT(line, 10);  // 12 pt type
  EXPECT_LT(line, 18);
  EXPECT_NEAR(distance[3] - distance[2], line, 0.5);
  // A one-line band must stay under 1.6 line heights, so no space is kept for the two lines that
  // are absent.
  EXPECT_LT(distance[1], 1.6 * line) << "no room left for the lines that are not there";
}

TEST_F(TablePrintoutPdfTest, RangePrintsItsSamplesBothEndsIncludedAndLeavesNoFilter) {
  const int c = addController(QStringLiteral("K1"));
  const qint64 p = addProcess(c, at(2024, 3, 1, 6, 0));
  // These ten samples run 06:00 to 06:09. The other process's three samples fall at 06:03 to
  // 06:05, inside the range printed below.
  addSamples(p, at(2024, 3, 1, 6, 0), 10);                       // 06:00 .. 06:09
  // This sample is stored 400 ms into 06:09 and prints as 06:09:00.
  addSample(p, {at(2024, 3, 1, 6, 0).addMs(9 * 60'000 + 400)});  // 06:09:00.400
  const qint64 other = addProcess(c, at(2024, 3, 1, 6, 3));
  addSamples(other, at(2024, 3, 1, 6, 3), 3);
  makeCurrent(p);

  // A range of 06:03 to 06:05 includes both ends, so it gives three lines, and only from the
  // current process.
  ASSERT_EQ(print(QStringLiteral("zakres.pdf"), {at(2024, 3, 1, 6, 3), at(2024, 3, 1, 6, 5)}),
            QR_WYDRUK_TAB::Outcome::Printed);
  EXPECT_EQ(printedMoments(), (QStringList{"2024-03-01 06:03:00", "2024-03-01 06:04:00", "2024-03-01 06:05:00"}))
      << "the other process's samples at the same moments stay out";
  // Printing a range must not leave the sample table filtered.
  EXPECT_FALSE(dm().Tab_procdata->filtered());

  // The range shown to the second holds a sample stored within that second.
  ASSERT_EQ(print(QStringLiteral("koniec.pdf"), {at(2024, 3, 1, 6, 9), at(2024, 3, 1, 6, 9)}),
            QR_WYDRUK_TAB::Outcome::Printed);
  // A range from 06:09 to 06:09 holds both 06:09:00.000 and 06:09:00.400, so the range's end
  // covers its whole second.
  EXPECT_EQ(printedMoments(), (QStringList{"2024-03-01 06:09:00", "2024-03-01 06:09:00"}));

  ASSERT_EQ(print(QStringLiteral("calosc.pdf")), QR_WYDRUK_TAB::Outcome::Printed);
  // With no range, all 11 samples print. The table then still holds exactly the current process's
  // samples.
  EXPECT_EQ(printedMoments().size(), 11);
  EXPECT_EQ(dm().Tab_procdata->recordCount(), 11) << "the samples of the current process, unfiltered";
}

TEST_F(TablePrintoutPdfTest, ProcessWithoutSamplesPrintsNothing) {
  const int c = addController(QStringLiteral("K1"));
  const qint64 empty = addProcess(c, at(2024, 3, 1, 6, 0));
  const qint64 full = addProcess(c, at(2024, 3, 1, 9, 0));
  addSamples(full, at(2024, 3, 1, 9, 0), 2);
  makeCurrent(empty);
  // A process with no samples gives NoSamples and leaves no PDF behind.
  EXPECT_EQ(print(QStringLiteral("pusty.pdf")), QR_WYDRUK_TAB::Outcome::NoSamples);
  EXPECT_FALSE(QFileInfo::exists(pdf_)) << "no empty file is left";

  makeCurrent(full);
  // The range 10:00 to 11:00 lies after the samples at 09:00 and 09:01, so nothing falls inside it
  // and the result is NoSamples again.
  EXPECT_EQ(print(QStringLiteral("poza.pdf"), {at(2024, 3, 1, 10, 0), at(2024, 3, 1, 11, 0)}),
            QR_WYDRUK_TAB::Outcome::NoSamples);
  EXPECT_FALSE(QFileInfo::exists(pdf_));
  EXPECT_FALSE(dm().Tab_procdata->filtered());
}

TEST_F(TablePrintoutPdfTest, APrinterThatRefusesAPageOrTheJobIsAFailure) {
  const int c = addController(QStringLiteral("K1"));
  const qint64 p = addProcess(c, at(2024, 3, 1, 6, 0));
  addSamples(p, at(2024, 3, 1, 6, 0), 150);
  makeCurrent(p);
  // The helper runs the lambda against devices that refuse a page or the whole job. The lambda
  // reports success only for Printed, so each refusal must give a different outcome.
  report_testing::expectRefusalsToFail([&](QPagedPaintDevice& d) {
    return reports::printProcessTable(dm(), d, {}, kPrinted) == QR_WYDRUK_TAB::Outcome::Printed;
  });
}

}  // namespace
