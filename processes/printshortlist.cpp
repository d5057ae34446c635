/*
 * Prints the short process list from the process table, or writes it to a PDF file, and reports
 * each failure in an error dialog. printOrWrite does the work and returns false after telling the
 * user. printShortList wraps it so that store errors raised while the rows are read also become an
 * error dialog. Its second overload supplies a fresh high-resolution printer.
 */
#include "processes/printshortlist.h"

#include <QPrinter>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/filewrite.h"
#include "processes/printer.h"
#include "reports/shortlist.h"
#include "store/engine/storeerror.h"
#include "store/module/datamodule1.h"

namespace processes {

namespace {

bool printOrWrite(store::TDataModule1& dm, QPrinter& printer, const QString& pdfFile) {
  const QString subtitle = reports::ShortList::subtitle(dm.processFilter);
  const QDateTime now = Clock::current().now().qdatetime();
  if (!pdfFile.isEmpty()) {
    QString error;
    if (reports::writeShortListPdf(pdfFile, *dm.Tab_procmain, subtitle, now, &error)) return true;
    Dialogs::current().error(files::saveFailureText(pdfFile, error));
    return false;
  }
  // An empty name keeps whatever printer is already set and forces portrait; a printer without a
  // usable page ends here.
  if (!print::choosePrinter(printer, QString(), 1)) {
    Dialogs::current().error(QStringLiteral("Nie wybrano drukarki domyślnej"));
    return false;
  }
  printer.setDocName(reports::ShortList::kJobName);
  printer.setFullPage(true);  // the list's positions count from the paper's corner
  reports::ShortList list(subtitle, now);
  if (list.print(printer, *dm.Tab_procmain)) return true;
  // A print that fails after the printer was accepted names that printer in the message.
  Dialogs::current().error(QStringLiteral("Drukarka %1 nie jest dostępna").arg(printer.printerName()));
  return false;
}

}  // namespace

bool printShortList(store::TDataModule1& dm, QPrinter& printer, const QString& pdfFile) {
  // The list is read row by row while it prints: a store error is told,
  // not left to end the program.
  try {
    return printOrWrite(dm, printer, pdfFile);
  } catch (const store::StoreError& e) {
    Dialogs::current().error(e.text());
    return false;
  }
}

bool printShortList(store::TDataModule1& dm, const QString& pdfFile) {
  QPrinter printer(QPrinter::HighResolution);
  return printShortList(dm, printer, pdfFile);
}

}  // namespace processes
