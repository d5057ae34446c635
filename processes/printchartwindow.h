#pragma once

#include <QDate>
#include <QString>

#include "processes/chartprintout.h"
#include "processes/printer.h"

namespace store {
class TDataModule1;
}

namespace processes {

class TFrmWykres;

// The page of the chart printout for the chart shown: the current chart
// settings row (without one, the chart's own settings, the markers of the
// screen and margins of 10 mm), the station's smoke label, the date given.
chartprint::Page chartPageFor(const TFrmWykres& window, store::TDataModule1& dm, const QDate& today);

// "Drukuj" and "Do PDF" of the chart window: the chart on the current
// printer (after the printer dialog when the station asks for it) or into
// `pdfFile`. False when nothing was printed (dialog cancelled, no printer).
bool printChartWindow(TFrmWykres& window, store::TDataModule1& dm, const QString& pdfFile,
                      const print::PrinterDialog& dialog = print::modalPrinterDialog);

}  // namespace processes
