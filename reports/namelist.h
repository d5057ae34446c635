#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

class QPagedPaintDevice;

namespace store {
class Dataset;
}

namespace reports {

// The list of process names (q_WydrukNazwaProc), A4 portrait: the title on
// the first page, the column header on every page, one line per name, and a
// footer with the date of printing and the page number. Drawn on any paged
// device; positions count from the paper's corner.
class q_WydrukNazwaProc {
 public:
  enum class Kind { ByProductId, ByProgram };
  struct Row {
    QString key;  // the product ID or the program number
    QString name;
  };

  static const QString kJobName;

  // The rows of a names table as it stands (its order), read without moving
  // its cursor: `Id_procesu` or `PROGRAM` with `Nazwaprocesu`.
  static std::vector<Row> rowsOf(store::Dataset& names, Kind kind);
  // "ID wyrobu" or "Program".
  static QString keyTitle(Kind kind);

  q_WydrukNazwaProc(Kind kind, QDateTime printedAt);

  // False when nothing can be painted on the device, or when it refused a
  // page or the finished job.
  bool print(QPagedPaintDevice& device, const std::vector<Row>& rows);
  int pageCount() const { return pages_; }

 private:
  Kind kind_;
  QDateTime printedAt_;
  int pages_ = 0;
};

// The list as a PDF file, written whole or not at all; false with the
// reason in `error`.
bool writeNameListPdf(const QString& path, q_WydrukNazwaProc::Kind kind,
                      const std::vector<q_WydrukNazwaProc::Row>& rows, const QDateTime& printedAt,
                      QString* error = nullptr);

}  // namespace reports
