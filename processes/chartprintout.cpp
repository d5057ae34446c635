/*
 * Prints a process chart on one page, or writes it to a PDF. The page holds header lines, unit
 * captions, the QCustomPlot scaled from screen to device resolution, optional series markers with
 * their legend, the footer and the print date. Page gathers template texts, margins and chart
 * settings from a record. drawPage draws on any paged device whose coordinates start at the
 * paper's corner, and printChart and writeChartPdf wrap it for a printer or a PDF file. During
 * drawing, the chart's fonts and viewport are changed temporarily and then put back, and the plot
 * is replotted after either output.
 */
#include "processes/chartprintout.h"

#include <QApplication>
#include <QPagedPaintDevice>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "common/dialogs.h"
#include "processes/chartseries.h"
#include "processes/printer.h"
#include "reports/pdffile.h"
#include "reports/reporttext.h"
#include "processes/tfsetchart_markers.h"
#include "qcustomplot.h"
#include "store/engine/dataset.h"

namespace processes::chartprint {

using reports::Canvas;
using reports::makeFont;

Page Page::fromRecord(const store::Record& r) {
  Page p;
  // The PrintTemplates part is filled through a reference to the base. The lines below add the
  // margins and chart settings.
  static_cast<reports::PrintTemplates&>(p) = reports::PrintTemplates::fromRecord(r);
  p.marginLeft = r.asDouble(QStringLiteral("PrintMargL"));
  p.marginTop = r.asDouble(QStringLiteral("PrintMargT"));
  p.settings = chart::ChartSettings::fromRecord(r);
  return p;
}

QString timeFormatName(const QString& formatCzasu) {
  static const std::pair<const char*, const char*> names[] = {
      {"yyyy-mm-dd", "rok-miesiąc-dzień"},
      {"yyyy-mm-dd hh", "rok-miesiąc-dzień godzina"},
      {"yyyy-mm-dd hh:nn", "rok-miesiąc-dzień godzina:minuta"},
      {"mm-dd hh:nn", "miesiąc-dzień godzina:minuta"},
      {"dd hh:nn", "dzień godzina:minuta"},
      {"hh:nn:ss", "godzina:minuta:sekunda"},
      {"nn:ss", "minuta:sekunda"},
  };
  for (const auto& [format, name] : names)
    if (formatCzasu == QLatin1String(format)) return QString::fromUtf8(name);
  // Any code not matched exactly in the table gets this caption, including "hh:nn" itself.
  return QStringLiteral("godzina:minuta");
}

namespace {

// An index past the plot's graphs counts as hidden, so callers may ask about any series on a plot
// that has fewer graphs.
bool shown(const QCustomPlot& plot, int series) { return series < plot.graphCount() && plot.graph(series)->visible(); }

QColor markerColour(const QCustomPlot& plot, const Page& page, int series) {
  // With coloured markers off, every marker and legend symbol is black.
  return page.settings.colourMarkers ? plot.graph(series)->pen().color() : QColor(Qt::black);
}

QString symbolFor(const Page& page, int series) {
  // The series' configured marker character, turned into its glyph in the marker font.
  return markers::symbolOf(QString(page.settings.markerChars[static_cast<size_t>(series)]));
}

// A font in points is sized by the painter for its device: on the printer
// it is already as large as on paper, and the scale to the printer's
// resolution would count it a second time. For as long as the page is drawn
// the chart's fonts are given in screen pixels, which the scale turns into
// the same size on paper as on the screen; then they are given back.
class ScreenPixelFonts {
 public:
  ScreenPixelFonts(QCustomPlot& plot, double screenDpi) : dpi_(screenDpi) {
    for (QCPAxis* a : plot.axisRect()->axes()) {
      keep(a->tickLabelFont(), [a](const QFont& f) { a->setTickLabelFont(f); });
      keep(a->selectedTickLabelFont(), [a](const QFont& f) { a->setSelectedTickLabelFont(f); });
      keep(a->labelFont(), [a](const QFont& f) { a->setLabelFont(f); });
      keep(a->selectedLabelFont(), [a](const QFont& f) { a->setSelectedLabelFont(f); });
    }
    for (int i = 0; i < plot.itemCount(); ++i)
      if (auto* text = qobject_cast<QCPItemText*>(plot.item(i)))
        keep(text->font(), [text](const QFont& f) { text->setFont(f); });
    if (plot.legend) keep(plot.legend->font(), [legend = plot.legend](const QFont& f) { legend->setFont(f); });
  }
  ~ScreenPixelFonts() {
    // Each original font goes back through the setter it was taken with.
    for (auto& [font, set] : kept_) set(font);
  }
  ScreenPixelFonts(const ScreenPixelFonts&) = delete;
  ScreenPixelFonts& operator=(const ScreenPixelFonts&) = delete;

 private:
  void keep(const QFont& font, std::function<void(const QFont&)> set) {
    // Fonts already given in pixels are neither changed nor kept, so only changed fonts are
    // restored.
    if (font.pixelSize() > 0) return;
    QFont pixels = font;
    // Example: a 9 pt font at 96 dpi becomes lround(9·96/72) = 12 pixels. The floor of 1 keeps a
    // tiny font from getting size zero.
    pixels.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSizeF() * dpi_ / 72.0))));
    set(pixels);
    kept_.emplace_back(font, std::move(set));
  }

  double dpi_;
  std::vector<std::pair<QFont, std::function<void(const QFont&)>>> kept_;
};

// The chart into `target` (dots): QCustomPlot lays itself out at screen
// resolution, so the painter is scaled up to the printer's.
void drawChart(QCPPainter& painter, QCustomPlot& plot, const Page& page, const QRect& target) {
  // A plot that reports no logical DPI is taken as 96 dpi.
  const double screenDpi = plot.logicalDpiX() > 0 ? plot.logicalDpiX() : 96;
  // Example: a 600 dpi printer against a 96 dpi screen gives sx = 6.25. A target 1200 dots wide
  // then lays the plot out 192 pixels wide.
  const double sx = painter.device()->logicalDpiX() / screenDpi;
  const double sy = painter.device()->logicalDpiY() / screenDpi;
  const int w = static_cast<int>(std::lround(target.width() / sx));
  const int h = static_cast<int>(std::lround(target.height() / sy));
  // The fonts stay in pixels until this function returns, when the destructor restores them.
  const ScreenPixelFonts pixelFonts(plot, screenDpi);

  painter.save();
  painter.setClipRect(target);
  painter.translate(target.topLeft());
  painter.scale(sx, sy);
  plot.toPainter(&painter, w, h);

  if (page.settings.markers) {
    // The markers stand at the height of each series' first value, a little
    // right of the plot area's left edge; the layout is taken at the printed
    // size, as toPainter laid it out.
    const QRect oldViewport = plot.viewport();
    // The layout is recomputed at w×h, so that axisRect()->rect() gives the positions at the
    // printed size.
    plot.setViewport(QRect(0, 0, w, h));
    for (auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
      plot.plotLayout()->update(phase);
    const QRect area = plot.axisRect()->rect();
    const int left = area.left();
    // Example: left = 60 gives 60 + lround(30)/10 = 63. The integer division truncates.
    const int x = left + static_cast<int>(std::lround(left / 2.0)) / 10;
    QFont font(QString::fromLatin1(markers::kFontFamily));
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetrics fm(font, painter.device());
    // Only the first six graphs can get a marker.
    for (int s = 0; s < 6; ++s) {
      if (!shown(plot, s) || plot.graph(s)->data()->isEmpty()) continue;
      QCPGraph* g = plot.graph(s);
      const double y = g->valueAxis()->coordToPixel(g->data()->constBegin()->value);
      // A first value that lies outside the axis rect, such as one off the scale, gets no marker.
      if (!area.contains(x, static_cast<int>(y))) continue;
      painter.setPen(markerColour(plot, page, s));
      const QString symbol = symbolFor(page, s);
      // The metrics are measured for the device while the painter is scaled. Their halves are
      // divided by the scale, which centres the symbol on x and drops it by half its ascent.
      painter.drawText(QPointF(x - fm.horizontalAdvance(symbol) / (2 * sx), y + fm.ascent() / (2 * sy)), symbol);
    }
    // The viewport and layout go back to the screen's, so the window's plot is not left at the
    // printed size.
    plot.setViewport(oldViewport);
    for (auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
      plot.plotLayout()->update(phase);
  }
  painter.restore();
}

}  // namespace

std::vector<LegendEntry> legendEntries(const QCustomPlot& plot, const Page& page) {
  std::vector<LegendEntry> out;
  // Without markers the legend is empty.
  if (!page.settings.markers) return out;
  auto add = [&](int series, const char* text) {
    if (shown(plot, series))
      out.push_back({symbolFor(page, series), markerColour(plot, page, series), QString::fromUtf8(text)});
  };
  // Entries follow this fixed order, and hidden series are skipped.
  add(chart::TempBatonu, " - Temp. Batonu");
  add(chart::TempKomory, " - Temp. Komory");
  // The smoke series reuses the chamber temperature's symbol but has its own colour. Its caption
  // is the page's smoke label, cut to 19 characters.
  if (shown(plot, chart::TempSmoke))
    out.push_back({symbolFor(page, chart::TempKomory),
                   page.settings.colourMarkers ? plot.graph(chart::TempSmoke)->pen().color() : QColor(Qt::black),
                   QStringLiteral(" - ") + page.smokeLabel.left(19)});
  add(chart::Wilgotn, " - Wilgotność");
  add(chart::ZadTempBatonu, " - Zad.T.Bat.");
  add(chart::ZadTempKomory, " - Zad.T.Kom.");
  add(chart::ZadWilgotn, " - Zad.Wilg.");
  return out;
}

namespace {

const QString kDocName = QStringLiteral("KWZ - Wykres");

// The page on a device whose positions count from the paper's corner.
bool drawPage(QPagedPaintDevice& device, reports::Resolution dpi, QCustomPlot& plot, const Page& page,
              const ReportTextExpansion& expansion) {
  QCPPainter painter;
  if (!painter.begin(&device)) return false;
  Canvas c(painter, dpi);
  painter.setPen(QPen(Qt::black, 1));

  painter.setFont(makeFont(page.headerFont, page.headerSize));
  // Header lines start 4 mm below the top margin and step down by 6 mm.
  int y = c.y(page.marginTop + 4);
  for (const QString& line : expansion.expand(page.header)) {
    // A copy is passed, so whatever writeLeft does with its y argument, the 6 mm step still counts
    // from y.
    int lineY = y;
    c.writeLeft(line, c.x(page.marginLeft), lineY);
    y += c.y(6);
  }

  // "[%]" takes the humidity graph's colour, or black when the plot has no such graph.
  const QColor humidity =
      plot.graphCount() > chart::Wilgotn ? plot.graph(chart::Wilgotn)->pen().color() : QColor(Qt::black);
  painter.setFont(makeFont(QStringLiteral("Arial"), 10));
  const QFontMetrics arial(painter.font(), &device);
  // "[°C]" and "[%]" stand with their baseline 4 mm above the chart.
  const int unitsY = c.y(56) - arial.ascent();
  c.writeLeft(QStringLiteral("[°C]"), c.x(8), y = unitsY);
  painter.setPen(humidity);
  // 0.95 · 195 mm = 185.25 mm from the left edge.
  c.writeLeft(QStringLiteral("[%]"), c.x(0.95 * 195), y = unitsY);
  painter.setPen(Qt::black);

  drawChart(painter, plot, page, c.pageRect(8, 60, 195, 180));

  painter.setFont(makeFont(QStringLiteral("Arial"), 10));
  // Example: "[godzina:minuta]", right-aligned at 185.25 mm and 180 mm down the page.
  c.writeRight(QLatin1Char('[') + timeFormatName(page.settings.format) + QLatin1Char(']'), c.x(0.95 * 195), c.y(180));

  // Legend and footer share one left edge at twice the left margin, for example 20 mm for a 10 mm
  // margin.
  const int legendX = c.x(2 * page.marginLeft);
  double legendMm = 195;
  for (const LegendEntry& e : legendEntries(plot, page)) {
    QFont symbols(QString::fromLatin1(markers::kFontFamily));
    symbols.setPointSize(10);
    painter.setFont(symbols);
    painter.setPen(e.colour);
    c.writeLeft(e.symbol, legendX, y = c.y(legendMm));
    painter.setFont(makeFont(QStringLiteral("Arial"), 10));
    painter.setPen(Qt::black);
    c.writeLeft(e.text, legendX + c.x(8), y = c.y(legendMm));
    // Legend lines start at 195 mm, 4 mm apart. With all seven entries the last one stands at 219
    // mm and the footer begins at 229 mm.
    legendMm += 4;
  }

  painter.setPen(Qt::black);
  painter.setFont(makeFont(page.footerFont, page.footerSize));
  double footerMm = legendMm + 6;
  for (const QString& line : expansion.expand(page.footer)) {
    c.writeLeft(line, legendX, y = c.y(footerMm));
    footerMm += 6;
  }

  painter.setFont(makeFont(page.footerFont, 8));
  // The print date is placed at a fixed 270 mm, however long the footer is.
  c.writeLeft(QStringLiteral("Wydrukowano dnia:") + page.today.toString(QStringLiteral("yyyy-MM-dd")), legendX,
              y = c.y(270));
  painter.end();
  return true;
}

}  // namespace

bool printChart(QPrinter& printer, QCustomPlot& plot, const Page& page, const ReportTextExpansion& expansion) {
  // The first attempt passes an empty name and the second the printer's current name. When neither
  // yields a resolution, an error box is shown and nothing is printed.
  auto dpi = print::choosePrinter(printer, QString(), 1);
  if (!dpi) dpi = print::choosePrinter(printer, printer.printerName(), 1);
  if (!dpi) {
    Dialogs::current().error(QStringLiteral("Nie mogę zainicjować drukarki"));
    return false;
  }
  printer.setDocName(kDocName);
  // Full-page mode makes positions count from the paper's corner, which drawPage expects.
  printer.setFullPage(true);
  const bool printed = drawPage(printer, *dpi, plot, page, expansion);
  if (!printed) Dialogs::current().error(QStringLiteral("Nie mogę zainicjować drukarki"));
  // Replotted whether or not the page was drawn, so the window shows the plot after the print
  // layout.
  plot.replot();
  if (printed) QApplication::beep();
  return printed;
}

bool writeChartPdf(const QString& path, QCustomPlot& plot, const Page& page, const ReportTextExpansion& expansion,
                   QString* error) {
  const bool written = reports::writePdf(
      path, kDocName,
      [&](QPagedPaintDevice& pdf) {
        // The PDF device's own logical DPI serves as the page resolution.
        return drawPage(pdf, {pdf.logicalDpiX(), pdf.logicalDpiY()}, plot, page, expansion);
      },
      error);
  // Replotted as after printing, whether or not the file was written.
  plot.replot();
  return written;
}

}  // namespace processes::chartprint
