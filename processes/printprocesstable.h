#pragma once

#include <QString>
#include <functional>

#include "processes/printer.h"

class QWidget;

namespace shell {
struct Session;
}

namespace processes {

class TForm_ZakresProcesu;

// How the table printout's dialogs are run. Without a range runner the
// range dialog is shown modally; tests answer both through the dialogs'
// own methods instead.
struct TablePrintDialogs {
  // True when the range dialog was closed with "Drukuj".
  std::function<bool(TForm_ZakresProcesu&)> range;
  print::PrinterDialog printer = print::modalPrinterDialog;
};

enum class TablePrintResult { Printed, Cancelled, NoProcess, NoSamples, Failed };

// "Drukuj" of the process list: the table printout of the current process.
// The range dialog first (anything but "Drukuj" ends there); then the
// printer dialog when the station asks for it (never for a PDF file;
// cancelling it ends the printout); the chosen range filters the samples
// while the report is printed to the printer, or to `pdfFile` when one is
// given (written whole or not at all). The sample filter is off afterwards
// in every case. A process without samples prints nothing and the user is
// told; a printer that cannot start, or any failure while printing, ends in
// "Wystąpił problem inicjalizacji drukarki domyślnej !" with the printer's
// name.
TablePrintResult printProcessTable(shell::Session& session, QWidget* owner, const QString& pdfFile = {},
                                   const TablePrintDialogs& dialogs = {});

}  // namespace processes
