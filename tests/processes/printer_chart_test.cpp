/*
 * Tests the report print helpers and the chart printout. The first test covers millimetre-to-dot
 * conversion, font defaults, the footer line and when the printer dialog is consulted. The Chart
 * fixture then builds a filled plot with the page settings applied, and the tests check its
 * legend, the time-format names and a full printout to PDF. That PDF is read back as text, with
 * placeholders filled by expansion().
 */
#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>

#include "common/dialogs.h"
#include "processes/chartprintout.h"
#include "processes/chartseries.h"
#include "processes/printer.h"
#include "reports/reporttext.h"
#include "processes/tfsetchart_markers.h"
#include "qcustomplot.h"
#include "tests/support/pdftext.h"
#include "tests/support/testdirs.h"

namespace {

using namespace processes;

TEST(PrinterHelperTest, MillimetresFontsFooterAndTheDialogFirst) {
  struct Case {
    double mm;
    int dpi, dots;
  };
  // Dots are rounded, not truncated: 10 mm at 300 dpi is 118.1 → 118, 195 mm at 96 dpi is 736.99 →
  // 737, 0.1 mm at 1200 dpi is 4.72 → 5.
  for (const Case& c : {Case{25.4, 600, 600}, Case{10, 300, 118}, Case{195, 96, 737}, Case{0.1, 1200, 5}}) {
    SCOPED_TRACE(c.mm);
    EXPECT_EQ(reports::mmToDots(c.mm, c.dpi), c.dots);
  }
  // An empty family becomes Arial and size 0 becomes 10 points; a size that is given is kept.
  EXPECT_EQ(reports::makeFont(QString(), 0).family(), QStringLiteral("Arial"));
  EXPECT_EQ(reports::makeFont(QStringLiteral("Times New Roman"), 0).pointSize(), 10);
  EXPECT_EQ(reports::makeFont(QStringLiteral("Courier"), 8).pointSize(), 8);
  EXPECT_EQ(reports::footerText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))),
            QStringLiteral("1.18  Wydrukowano: 2024-03-05 07:08:09"));

  QPrinter printer;
  int asked = 0;
  auto answer = [&](bool accept) {
    return [&asked, accept](QPrinter&, QWidget*) {
      ++asked;
      return accept;
    };
  };
  // When not asked to confirm, confirmPrinter returns true without calling the dialog; when asked,
  // it returns the dialog's answer.
  EXPECT_TRUE(print::confirmPrinter(printer, false, nullptr, answer(false)));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(print::confirmPrinter(printer, true, nullptr, answer(false)));
  EXPECT_TRUE(print::confirmPrinter(printer, true, nullptr, answer(true)));
  EXPECT_EQ(asked, 2);
}

// A chart as the chart window builds it: eleven graphs in series order with
// the settings applied, an hour of samples.
struct Chart {
  QCustomPlot plot;
  chart::ChartGraphs graphs;
  chartprint::Page page;

  explicit Chart(bool smoke) {
    plot.resize(900, 500);
    for (int s = 0; s < chart::kSeriesCount; ++s) graphs.graph[s] = plot.addGraph(plot.xAxis, plot.yAxis);
    // Series s starts at 20 + 5s and rises 0.5 per sample, so no two curves meet.
    for (int i = 0; i < 60; ++i)
      for (int s = 0; s < chart::kSeriesCount; ++s) graphs.graph[s]->addData(i * 60.0, 20 + s * 5 + i * 0.5);
    page.settings.markers = true;
    page.settings.colourMarkers = true;
    page.settings.format = QStringLiteral("dd hh:nn");
    page.settings.markerChars = {QLatin1Char('n'), QLatin1Char('l'), QLatin1Char('u'),
                                 QLatin1Char('s'), QLatin1Char('t'), QLatin1Char('o')};
    chart::applySettings(plot, graphs, page.settings);
    graphs.graph[chart::TempSmoke]->setVisible(smoke);
    plot.rescaleAxes();
    // The PDF checks show <NR> expanding to the process number and <BRAK> to nothing; the \r\n
    // splits the header into two lines.
    page.header = QStringLiteral("Proces nr <NR><BRAK> w komorze\r\nDrugi wiersz");
    page.footer = QStringLiteral("Podpis: <NR>");
    page.smokeLabel = QStringLiteral("Dym wędzarniczy bardzo gorący");
    page.today = QDate(2024, 3, 5);
  }
};

ReportTextExpansion expansion() {
  ReportTextExpansion::Source source;
  // Only the process field Lp has a value, 4711, so <NR>, bound to Lp of PRO_MAIN.DB, becomes 4711
  // in header and footer; every other source gives an empty string.
  source.process = [](const QString& f) { return f == QLatin1String("Lp") ? QStringLiteral("4711") : QString(); };
  source.controller = source.lastSample = [](const QString&) { return QString(); };
  return ReportTextExpansion({{QStringLiteral("NR"), {QStringLiteral("PRO_MAIN.DB"), QStringLiteral("Lp"), false}}},
                             source);
}

TEST(ChartPrintoutTest, LegendFollowsTheShownSeriesInItsOrder) {
  Chart c(true);
  // Hiding humidity drops its entry; the rest keep series order, and the smoke label is cut to 19
  // characters.
  c.graphs.graph[chart::Wilgotn]->setVisible(false);
  std::vector<QString> texts;
  const auto entries = chartprint::legendEntries(c.plot, c.page);
  for (const auto& e : entries) texts.push_back(e.text);
  EXPECT_EQ(texts, (std::vector<QString>{" - Temp. Batonu", " - Temp. Komory", " - Dym wędzarniczy bar",
                                         " - Zad.T.Bat.", " - Zad.T.Kom.", " - Zad.Wilg."}));
  // The smoke entry: the chamber's marker in the smoke series' colour.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[2].symbol, markers::symbolOf(QStringLiteral("n")));
  EXPECT_EQ(entries[2].colour, c.graphs.graph[chart::TempSmoke]->pen().color());
  EXPECT_EQ(entries[0].colour, c.graphs.graph[chart::TempBatonu]->pen().color());

  // Without coloured markers every symbol is black; with markers off the legend has no entries.
  c.page.settings.colourMarkers = false;
  for (const auto& e : chartprint::legendEntries(c.plot, c.page)) EXPECT_EQ(e.colour, QColor(Qt::black));
  c.page.settings.markers = false;
  EXPECT_TRUE(chartprint::legendEntries(c.plot, c.page).empty());
}

TEST(ChartPrintoutTest, TimeFormatNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"yyyy-mm-dd hh", "rok-miesiąc-dzień godzina"},
      {"mm-dd hh:nn", "miesiąc-dzień godzina:minuta"},
      {"nn:ss", "minuta:sekunda"},
      {"hh:nn", "godzina:minuta"},
      {"g:m:s", "godzina:minuta"},
      {"", "godzina:minuta"},
  };
  // Unknown formats and the empty one fall back to hour:minute.
  for (const auto& [format, name] : cases)
    EXPECT_EQ(chartprint::timeFormatName(QString::fromUtf8(format)), QString::fromUtf8(name));
}

using testing_support::pdfText;

TEST(ChartPrintoutTest, PdfCarriesHeaderLegendFormatAndDate) {
  testing_support::TempDir dir;
  struct Case {
    bool markers;
    bool smoke;
  };
  for (const Case& k : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(k.markers);
    Chart c(k.smoke);
    c.page.settings.markers = k.markers;
    const QString pdf = dir.path(k.markers ? QStringLiteral("with.pdf") : QStringLiteral("without.pdf"));
    QPrinter printer;
    // Given a PDF path, choosePrinter yields a printer that writes that file.
    ASSERT_TRUE(print::choosePrinter(printer, QString(), 1, pdf).has_value());
    ScriptedDialogs dialogs;
    // The scripted dialogs record any message box. They are removed before the ASSERT below, so an
    // early return never leaves this local object installed.
    Dialogs::install(&dialogs);
    const bool printed = chartprint::printChart(printer, c.plot, c.page, expansion());
    Dialogs::install(nullptr);
    ASSERT_TRUE(printed);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);

    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Proces nr 4711 w komorze"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Drugi wiersz")));
    // The format dd hh:nn is named on the axis as day hour:minute.
    EXPECT_TRUE(text.contains(QStringLiteral("[dzień godzina:minuta]")));
    EXPECT_TRUE(text.contains(QStringLiteral("[°C]")));
    EXPECT_TRUE(text.contains(QStringLiteral("Podpis: 4711")));
    EXPECT_TRUE(text.contains(QStringLiteral("Wydrukowano dnia:2024-03-05")));
    for (const char* entry : {"- Temp. Batonu", "- Temp. Komory", "- Wilgotność", "- Zad.T.Bat.", "- Zad.T.Kom.",
                              "- Zad.Wilg.", "- Dym wędzarniczy bar"})
      EXPECT_EQ(text.contains(QString::fromUtf8(entry)), k.markers) << entry;
    // The smoke label is never printed past its 19-character cut.
    EXPECT_FALSE(text.contains(QStringLiteral("Dym wędzarniczy bard")));
  }
}

}  // namespace
