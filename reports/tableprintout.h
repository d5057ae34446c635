#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "reports/printtemplates.h"
#include "reports/reporttext.h"

class QPagedPaintDevice;
class QPainter;

namespace store {
class Dataset;
class Record;
class TDataModule1;
struct SampleRange;
}  // namespace store

namespace reports {

// The table printout of one process (QR_WYDRUK_TAB): A4 portrait with 10 mm
// margins; on the first page a title band of the expanded header; on every
// page the two-row column header; one line per sample; after the last the
// summary with the expanded footer; on every page a footer with the date of
// printing and the page number.
class QR_WYDRUK_TAB {
 public:
  enum class Outcome { Printed, NoSamples, DeviceFailed };
  // The job's name on the printer and the PDF file's title.
  static const QString kJobName;

  QR_WYDRUK_TAB(PrintTemplates settings, ReportTextExpansion expansion, QDateTime printedAt);

  // The lines of the title band from the expanded header: its first three,
  // one fewer when the third is empty and another when the second is
  // empty as well.
  static QStringList titleLines(const QStringList& expandedHeader);
  // The text of a sample's cell: the values the grid hides (a core or
  // chamber temperature of -300, a humidity of 0) are left blank.
  static QString cellText(const store::Record& sample, const QString& field);
  // The sample fields of the detail line, in column order.
  static const QStringList& fields();

  // The rows of `samples` as the table stands (its master link and filter),
  // read without moving its cursor. A table without rows prints nothing and
  // leaves the device untouched (no empty PDF file is written).
  Outcome print(QPagedPaintDevice& device, store::Dataset& samples);
  int pageCount() const { return pages_; }

 private:
  struct Layout;
  int drawColumnHeader(QPainter& p, const Layout& l, int y) const;
  void drawPageFooter(QPainter& p, const Layout& l) const;

  PrintTemplates settings_;
  ReportTextExpansion expansion_;
  QDateTime printedAt_;
  int pages_ = 0;
};

// The table printout of the process current in the data module's process
// table, on a device already chosen. A range that is not the whole process
// filters the samples for the printout; the filter is switched off
// afterwards whatever happened (store errors pass on to the caller).
QR_WYDRUK_TAB::Outcome printProcessTable(store::TDataModule1& dm, QPagedPaintDevice& device,
                                         const store::SampleRange& range, const QDateTime& printedAt);
// The same into a PDF file, written whole or not at all: no file is left
// for a process without samples or after a failure (a file that cannot be
// written is DeviceFailed, with the reason in `error`).
QR_WYDRUK_TAB::Outcome writeProcessTablePdf(store::TDataModule1& dm, const QString& path,
                                            const store::SampleRange& range, const QDateTime& printedAt,
                                            QString* error = nullptr);

}  // namespace reports
