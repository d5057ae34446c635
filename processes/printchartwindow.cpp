/*
 * Builds the chart printout's page settings and sends the chart window's plot either to a PDF file
 * or to a printer. chartPageFor takes the current chart settings row when there is one and
 * otherwise falls back to the window's own settings. printChartWindow uses that page for both
 * outputs, with the text expansion of the current process.
 */
#include "processes/printchartwindow.h"

#include <QPrinter>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/filewrite.h"
#include "common/stationsettings.h"
#include "processes/tfrmwykres.h"
#include "reports/reporttext.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"

namespace processes {

chartprint::Page chartPageFor(const TFrmWykres& window, store::TDataModule1& dm, const QDate& today) {
  chartprint::Page page;
  store::Dataset& settings = *dm.Tab_UstawWykres;
  // An inactive or empty settings table falls back to the window's settings with 10 for both the
  // left and top margin; the smoke label and the date are set in either case.
  if (settings.active() && !settings.isEmpty()) {
    page = chartprint::Page::fromRecord(settings.current());
  } else {
    page.settings = window.settings();
    page.marginLeft = 10;
    page.marginTop = 10;
  }
  page.smokeLabel = dm.settings().smokeLabelOrDefault();
  page.today = today;
  return page;
}

bool printChartWindow(TFrmWykres& window, store::TDataModule1& dm, const QString& pdfFile,
                      const print::PrinterDialog& dialog) {
  const chartprint::Page page = chartPageFor(window, dm, Clock::current().now().qdatetime().date());
  if (!pdfFile.isEmpty()) {
    // A file needs no printer dialog.
    QString error;
    if (chartprint::writeChartPdf(pdfFile, *window.plot(), page, ReportTextExpansion::forCurrentProcess(dm), &error))
      return true;
    Dialogs::current().error(files::saveFailureText(pdfFile, error));
    return false;
  }
  QPrinter printer;
  if (!print::confirmPrinter(printer, dm.settings().flag(StationSettings::ChoosePrinter), &window, dialog))
    return false;
  return chartprint::printChart(printer, *window.plot(), page, ReportTextExpansion::forCurrentProcess(dm));
}

}  // namespace processes
