#pragma once

#include <QDateTime>
#include <QString>

class QPagedPaintDevice;

namespace store {
class Dataset;
struct ProcessFilter;
}  // namespace store

namespace reports {

// The short process list: one line per process of the process table as it
// stands (its filter and order), on pages with the column header repeated
// and a footer with the date of printing and the page number. Drawn on any
// paged device (a printer or a PDF file); positions are counted from the
// paper's corner, so a printer must print on the full page.
class ShortList {
 public:
  // The printer's job title.
  static const QString kJobName;

  // "od: <from> do: <to>" with the dates the active filter sets; empty
  // while the filter is off.
  static QString subtitle(const store::ProcessFilter& filter);

  ShortList(QString subtitle, QDateTime printedAt);

  // Every row of `processes`, read without moving its cursor. An empty
  // table still gives one page with the title and the column header. False
  // when nothing can be painted on the device, or when it refused a page or
  // the finished job.
  bool print(QPagedPaintDevice& device, store::Dataset& processes);
  int pageCount() const { return pages_; }

 private:
  QString subtitle_;
  QDateTime printedAt_;
  int pages_ = 0;
};

// The short list as a PDF file (A4 portrait), written whole or not at all.
// False with the reason in `error` when the file could not be written; the
// number of pages in `pages`.
bool writeShortListPdf(const QString& path, store::Dataset& processes, const QString& subtitle,
                       const QDateTime& printedAt, QString* error = nullptr, int* pages = nullptr);

}  // namespace reports
