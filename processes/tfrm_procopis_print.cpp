// The names window's printouts: the name list of the page shown on the
// printer, in a PDF file, or in the print preview.
#include <QAbstractItemModel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/filewrite.h"
#include "common/stationsettings.h"
#include "processes/pdfchooser.h"
#include "processes/tfrm_procopis.h"
#include "store/module/datamodule1.h"

namespace processes {

using reports::q_WydrukNazwaProc;

namespace {

// Every printout takes its time from the shared Clock, not from the system directly.
QDateTime now() { return Clock::current().now().qdatetime(); }

// Any page other than ByProgramNumber maps to ByProductId; callers check the page first.
q_WydrukNazwaProc::Kind kindOf(int page) {
  return page == TFrm_procopis::ByProgramNumber ? q_WydrukNazwaProc::Kind::ByProgram
                                                : q_WydrukNazwaProc::Kind::ByProductId;
}

}  // namespace

std::vector<q_WydrukNazwaProc::Row> TFrm_procopis::namesShown() const {
  const int page = currentPage();
  if (page == ByProgramNumber) return q_WydrukNazwaProc::rowsOf(namesByProgram(), q_WydrukNazwaProc::Kind::ByProgram);
  if (page != ByProductId) return {};
  // Without the external base the product page prints its own table.
  if (!externalModel_) return q_WydrukNazwaProc::rowsOf(namesByProductId(), q_WydrukNazwaProc::Kind::ByProductId);
  // The external product base, as the grid lists it.
  std::vector<q_WydrukNazwaProc::Row> rows;
  // Columns 0 and 1 of the external model become the two fields of each row, in the grid's order.
  for (int r = 0; r < externalModel_->rowCount(); ++r)
    rows.push_back({externalModel_->index(r, 0).data().toString(), externalModel_->index(r, 1).data().toString()});
  return rows;
}

bool TFrm_procopis::printNames() {
  // A high-resolution printer made here; the overload taking a printer does the work.
  QPrinter printer(QPrinter::HighResolution);
  return printNames(printer);
}

bool TFrm_procopis::printNames(QPrinter& printer) {
  const int page = currentPage();
  if (page != ByProductId && page != ByProgramNumber) return false;
  // The station flag decides whether the printer dialog is shown; a cancelled dialog ends here
  // with false.
  if (!print::confirmPrinter(printer, dm_.settings().flag(StationSettings::ChoosePrinter), this, printerDialog))
    return false;
  if (!print::choosePrinter(printer, printer.printerName(), 1)) {
    print::warnPrinterProblem(printer.printerName());
    return false;
  }
  printer.setDocName(q_WydrukNazwaProc::kJobName);
  printer.setFullPage(true);  // the list's positions count from the paper's corner
  // The rows are taken before the grids are disabled.
  const auto rows = namesShown();
  for (int g : {ByProductId, ByProgramNumber}) grids_[g]->setEnabled(false);
  q_WydrukNazwaProc list(kindOf(page), now());
  const bool printed = list.print(printer, rows);
  // Re-enabled whether or not printing succeeded.
  for (int g : {ByProductId, ByProgramNumber}) grids_[g]->setEnabled(true);
  if (!printed) print::warnPrinterProblem(printer.printerName());
  return printed;
}

bool TFrm_procopis::printNamesToPdf() {
  const int page = currentPage();
  if (page != ByProductId && page != ByProgramNumber) return false;
  // The chooser gets a name built from "nazwy_procesow" and the current time; an empty answer
  // means the user gave up.
  const QString path = choosePdf_(this, pdfFileName(QStringLiteral("nazwy_procesow"), now()));
  if (path.isEmpty()) return false;
  QString error;
  if (reports::writeNameListPdf(path, kindOf(page), namesShown(), now(), &error)) return true;
  // The writer's error text goes into the save-failure message.
  Dialogs::current().error(files::saveFailureText(path, error));
  return false;
}

bool TFrm_procopis::previewNames() {
  const int page = currentPage();
  if (page != ByProductId && page != ByProgramNumber) return false;
  QPrinter printer(QPrinter::HighResolution);
  // Same job name and full-page setting as printNames, so the preview matches the printout.
  printer.setDocName(q_WydrukNazwaProc::kJobName);
  printer.setFullPage(true);
  const auto rows = namesShown();
  q_WydrukNazwaProc list(kindOf(page), now());
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle(QStringLiteral("Podgląd wydruku"));
  // The lambda holds list and rows by reference; they stay alive because the preview runs and ends
  // inside this function.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* p) { list.print(*p, rows); });
  if (runPreview)
    runPreview(preview);
  else
    preview.exec();
  // True once the preview has run, whatever the user did in it.
  return true;
}

}  // namespace processes
