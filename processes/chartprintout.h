#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <vector>

#include "processes/chartsettingsapply.h"
#include "reports/printtemplates.h"

class QCustomPlot;
class QPrinter;

namespace store {
class Record;
}
namespace reports {
class ReportTextExpansion;
}

namespace processes {
using reports::ReportTextExpansion;

// The process chart on one portrait page: the header expanded for the
// current process, the chart as the screen shows it (its graphs in series
// order), the name of the time format, a legend of the graphic markers, the
// footer and the date of printing.
namespace chartprint {

// What the page takes from a chart settings row besides the chart's own
// settings.
struct Page : reports::PrintTemplates {
  double marginLeft = 0, marginTop = 0;  // mm
  chart::ChartSettings settings;
  QString smokeLabel = QStringLiteral("Temp. dymu");
  QDate today;

  static Page fromRecord(const store::Record& r);
};

// "[...]" under the time axis: the name of the format, "godzina:minuta"
// for "hh:nn" and any value not known.
QString timeFormatName(const QString& formatCzasu);

struct LegendEntry {
  QString symbol;  // drawn in the markers' font
  QColor colour;
  QString text;
};
// The shown series of the plot in the legend's order: core, chamber, smoke
// (when its series is shown), humidity, and the three set values. Empty when
// graphic markers are off.
std::vector<LegendEntry> legendEntries(const QCustomPlot& plot, const Page& page);

// Prints on a printer already chosen (choosePrinter) and confirmed. False,
// after "Nie mogę zainicjować drukarki", when the printer gives no page
// settings even when asked a second time.
bool printChart(QPrinter& printer, QCustomPlot& plot, const Page& page, const ReportTextExpansion& expansion);
// The same page as a PDF file, written whole or not at all; false with the
// reason in `error` when it could not be written.
bool writeChartPdf(const QString& path, QCustomPlot& plot, const Page& page, const ReportTextExpansion& expansion,
                   QString* error = nullptr);

}  // namespace chartprint
}  // namespace processes
