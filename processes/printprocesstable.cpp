#include "processes/printprocesstable.h"

#include <QPrinter>
#include <exception>

#include "common/clock.h"
#include "common/dialogs.h"
#include "processes/tform_zakresprocesu.h"
#include "reports/tableprintout.h"
#include "shell/session.h"
#include "store/module/datamodule1.h"
#include "store/module/samplerange.h"

namespace processes {

namespace {

// The printer's name, or the file a printer set to print to a file writes.
QString deviceName(const QPrinter& printer) {
  return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
}

}  // namespace

TablePrintResult printProcessTable(shell::Session& session, QWidget* owner, const QString& pdfFile,
                                   const TablePrintDialogs& dialogs) {
  if (!session.dataModule) return TablePrintResult::NoProcess;
  store::TDataModule1& dm = *session.dataModule;
  store::Dataset& process = *dm.Tab_procmain;
  if (!process.active() || process.isEmpty()) return TablePrintResult::NoProcess;
  if (!dm.Tab_procdata->active()) dm.Tab_procdata->open();
  // Whatever way the printout ends, the samples are left unfiltered.
  const store::ScopedSampleRange filterOffAtEnd(*dm.Tab_procdata, store::SampleRange{});

  QPrinter printer(QPrinter::HighResolution);
  QString device = pdfFile;  // named in the warning of a failure
  try {
    TForm_ZakresProcesu rangeDialog(owner);
    const DateTime start = process.asDateTime(QStringLiteral("DataGodzina")).value_or(DateTime());
    rangeDialog.load(start, process.asDateTime(QStringLiteral("KoniecDT")),
                     store::lastSampleTime(dm.database(), process.value(QStringLiteral("Lp")).toLongLong()));
    const bool confirmed = dialogs.range ? dialogs.range(rangeDialog) : rangeDialog.exec() == QDialog::Accepted;
    if (!confirmed || rangeDialog.result() != QDialog::Accepted) return TablePrintResult::Cancelled;
    const store::SampleRange range = rangeDialog.range();

    using Outcome = reports::QR_WYDRUK_TAB::Outcome;
    const QDateTime now = Clock::current().now().qdatetime();
    Outcome outcome = Outcome::DeviceFailed;
    if (!pdfFile.isEmpty()) {
      // Written whole or not at all: no file is left by a failure or by a
      // process without samples.
      outcome = reports::writeProcessTablePdf(dm, pdfFile, range, now);
    } else {
      // The printer the user picks in the dialog is the one checked and used.
      const bool askFirst = dm.settings().flag(StationSettings::ChoosePrinter);
      if (!print::confirmPrinter(printer, askFirst, owner, dialogs.printer)) return TablePrintResult::Cancelled;
      device = deviceName(printer);
      if (!print::choosePrinter(printer, QString(), 1)) {
        print::warnPrinterProblem(device);
        return TablePrintResult::Failed;
      }
      device = deviceName(printer);
      printer.setDocName(reports::QR_WYDRUK_TAB::kJobName);
      outcome = reports::printProcessTable(dm, printer, range, now);
    }

    switch (outcome) {
      case Outcome::Printed:
        return TablePrintResult::Printed;
      case Outcome::NoSamples:
        Dialogs::current().information(range.whole()
                                           ? QStringLiteral("Proces nie ma zapisanych próbek - nie ma czego drukować.")
                                           : QStringLiteral("W wybranym zakresie czasu nie ma próbek procesu - nie "
                                                            "ma czego drukować."));
        return TablePrintResult::NoSamples;
      case Outcome::DeviceFailed:
        break;
    }
  } catch (const std::exception&) {
    // A store error while reading the samples ends like a printer that
    // failed; the filter goes off with filterOffAtEnd.
  }
  print::warnPrinterProblem(device);
  return TablePrintResult::Failed;
}

}  // namespace processes
