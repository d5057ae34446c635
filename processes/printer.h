#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "reports/canvas.h"

class QPrinter;
class QWidget;

// Choosing and confirming the printer of a printout; the drawing itself is
// the reports' canvas.
namespace processes::print {

using reports::Resolution;

// The printer to use: a printer CUPS offers, by name (the one already set
// when the name is empty or unknown), or a PDF file when `pdfFile` is given.
// Orientation 1 portrait, 2 landscape, 0 keeps it. The two resolutions, or
// nothing when the printer gives no page settings or there is no printer
// at all (Qt's PDF output without a file).
std::optional<Resolution> choosePrinter(QPrinter& printer, const QString& name, int orientation,
                                        const QString& pdfFile = {});

// Whether the station asks for the printer dialog first; the dialog itself
// is a hook so that the decision can be checked without a modal loop.
// True when the printout may go on (no dialog asked for, or it was
// accepted).
using PrinterDialog = std::function<bool(QPrinter&, QWidget* parent)>;
bool modalPrinterDialog(QPrinter& printer, QWidget* parent);
bool confirmPrinter(QPrinter& printer, bool askFirst, QWidget* parent,
                    const PrinterDialog& dialog = modalPrinterDialog);

// The warning of a printout that could not start or failed on its printer
// (or file): "Wystąpił problem inicjalizacji drukarki domyślnej !" and the
// device's name.
void warnPrinterProblem(const QString& device);

}  // namespace processes::print
