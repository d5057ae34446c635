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

void printerProblem(const QPrinter& printer) {
  const QString name = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
  Dialogs::current().warning(QStringLiteral("Wystąpił problem inicjalizacji drukarki domyślnej !\r\n") + name);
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
  try {
    TForm_ZakresProcesu rangeDialog(owner);
    const DateTime start = process.asDateTime(QStringLiteral("DataGodzina")).value_or(DateTime());
    rangeDialog.load(start, process.asDateTime(QStringLiteral("KoniecDT")),
                     store::lastSampleTime(dm.database(), process.value(QStringLiteral("Lp")).toLongLong()));
    const bool confirmed = dialogs.range ? dialogs.range(rangeDialog) : rangeDialog.exec() == QDialog::Accepted;
    if (!confirmed || rangeDialog.result() != QDialog::Accepted) return TablePrintResult::Cancelled;
    const store::SampleRange range = rangeDialog.range();

    // The printer the user picks in the dialog is the one checked and used.
    const bool askFirst = pdfFile.isEmpty() && dm.settings().flag(StationSettings::ChoosePrinter);
    if (!print::confirmPrinter(printer, askFirst, owner, dialogs.printer)) return TablePrintResult::Cancelled;
    if (!print::choosePrinter(printer, QString(), 1, pdfFile)) {
      printerProblem(printer);
      return TablePrintResult::Failed;
    }
    printer.setDocName(QStringLiteral("Wykres procesu"));

    switch (reports::printProcessTable(dm, printer, range, Clock::current().now().qdatetime())) {
      case reports::QR_WYDRUK_TAB::Outcome::Printed:
        return TablePrintResult::Printed;
      case reports::QR_WYDRUK_TAB::Outcome::NoSamples:
        Dialogs::current().information(range.whole()
                                           ? QStringLiteral("Proces nie ma zapisanych próbek - nie ma czego drukować.")
                                           : QStringLiteral("W wybranym zakresie czasu nie ma próbek procesu - nie "
                                                            "ma czego drukować."));
        return TablePrintResult::NoSamples;
      case reports::QR_WYDRUK_TAB::Outcome::DeviceFailed:
        break;
    }
  } catch (const std::exception&) {
    // A store error while reading the samples ends like a printer that
    // failed; the filter goes off with filterOffAtEnd.
  }
  printerProblem(printer);
  return TablePrintResult::Failed;
}

}  // namespace processes
