/*
 * Sets up a QPrinter for a printout and decides whether the printout may go on. choosePrinter
 * points the printer at a PDF file or a named printer and checks that it has a usable page.
 * confirmPrinter runs the printer dialog only when the station asks for it.
 */
#include "processes/printer.h"

#include <QLocale>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "common/dialogs.h"

namespace processes::print {

std::optional<Resolution> choosePrinter(QPrinter& printer, const QString& name, int orientation,
                                        const QString& pdfFile) {
  // A PDF file wins over a printer name; a name that is not among the installed printers leaves
  // the printer's current output unchanged.
  if (!pdfFile.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfFile);
  } else if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name)) {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
  }
  // Any other orientation value, such as 0, leaves the printer's orientation as it was.
  if (orientation == 1) printer.setPageOrientation(QPageLayout::Portrait);
  if (orientation == 2) printer.setPageOrientation(QPageLayout::Landscape);
  // A printer without page settings: no valid device, or a page of no size.
  if (!printer.isValid() || printer.pageLayout().paintRectPixels(printer.resolution()).isEmpty()) return std::nullopt;
  // No printer installed leaves Qt's PDF output without a file: nothing to
  // print on.
  if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) return std::nullopt;
  return Resolution{printer.logicalDpiX(), printer.logicalDpiY()};
}

bool modalPrinterDialog(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

bool confirmPrinter(QPrinter& printer, bool askFirst, QWidget* parent, const PrinterDialog& dialog) {
  if (!askFirst) return true;
  // An empty dialog hook counts as a cancelled dialog, so the printout stops.
  return dialog && dialog(printer, parent);
}

void warnPrinterProblem(const QString& device) {
  Dialogs::current().warning(QStringLiteral("Wystąpił problem inicjalizacji drukarki domyślnej !\r\n") + device);
}

}  // namespace processes::print
