/*
 * Lays out a list of process names on any paged device, or into a PDF file through writePdf.
 * rowsOf turns a names table into rows whose key is the product ID or the program number, chosen
 * by Kind. print draws the title once, a column header at the top of each page, one line per row,
 * and a footer closing each page. pages_ holds the number of pages started by the last print call.
 * writeNameListPdf keeps the file only when print reports success.
 */
#include "reports/namelist.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include "reports/canvas.h"
#include "reports/pagedpainter.h"
#include "reports/pdffile.h"
#include "store/engine/dataset.h"

namespace reports {

const QString q_WydrukNazwaProc::kJobName = QStringLiteral("KWZ-Lista nazw procesów");

std::vector<q_WydrukNazwaProc::Row> q_WydrukNazwaProc::rowsOf(store::Dataset& names, Kind kind) {
  // Kind only chooses the key field; the name always comes from Nazwaprocesu.
  const QString keyField = kind == Kind::ByProductId ? QStringLiteral("Id_procesu") : QStringLiteral("PROGRAM");
  std::vector<Row> out;
  names.forEachRecord([&](const store::Record& record) {
    out.push_back({record.text(keyField), record.text(QStringLiteral("Nazwaprocesu"))});
    // Returning true keeps the walk going to the last record.
    return true;
  });
  return out;
}

QString q_WydrukNazwaProc::keyTitle(Kind kind) {
  return kind == Kind::ByProductId ? QStringLiteral("ID wyrobu") : QStringLiteral("Program");
}

q_WydrukNazwaProc::q_WydrukNazwaProc(Kind kind, QDateTime printedAt) : kind_(kind), printedAt_(std::move(printedAt)) {}

namespace {

// Millimetres from the paper's corner: the printed area of an A4 page with
// margins of 15 mm, the footer band at its bottom, the two columns.
constexpr double kLeft = 15, kTop = 15, kRight = 195, kFooterRule = 280;
// The key column is centred at 30 mm and the name column starts at 50 mm from the paper's left
// edge.
constexpr double kKeyCentre = kLeft + 15, kNameLeft = kLeft + 35;

}  // namespace

bool q_WydrukNazwaProc::print(QPagedPaintDevice& device, const std::vector<Row>& rows) {
  pages_ = 0;
  PagedPainter painter(device);
  if (!painter.begin()) return false;
  QPainter& p = painter.painter();
  p.setPen(QPen(Qt::black, 1));
  Canvas c(p, Resolution{device.logicalDpiX(), device.logicalDpiY()});
  const int left = c.x(kLeft), right = c.x(kRight), footerRule = c.y(kFooterRule);
  const QFont title = makeFont(QStringLiteral("Arial"), 16);
  const QFont header = makeFont(QStringLiteral("Arial"), 10, true);
  const QFont detail = makeFont(QStringLiteral("Arial"), 10);
  const QFont footer = makeFont(QStringLiteral("Arial"), 8);
  // The line pitch is the detail font's height plus 0.8 mm; at 600 dpi, 0.8 mm is round(0.8 × 600
  // / 25.4) = 19 dots.
  const int lineHeight = QFontMetrics(detail, &device).height() + c.y(0.8);
  int page = 1;
  int y = c.y(kTop);

  auto columnHeader = [&] {
    p.setFont(header);
    c.writeCentred(keyTitle(kind_), c.x(kKeyCentre), y);
    // writeLeft takes its y by reference, so it gets a copy; only the lines below move the
    // header's y.
    int at = y;
    c.writeLeft(QStringLiteral("Nazwa procesu"), c.x(kNameLeft), at);
    y += QFontMetrics(header, &device).height() + c.y(1);
    c.rule(2, left, right, y);
    y += c.y(1);
  };
  auto pageFooter = [&] {
    int at = footerRule;
    c.rule(2, left, right, at);
    // rule has already moved `at` down by twice its width, so the text position is set afresh, 1.5
    // mm below the rule.
    at = footerRule + c.y(1.5);
    p.setFont(footer);
    c.writeLeft(QStringLiteral("Wydrukowano dnia: ") + printedAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), left,
                at);
    c.writeRight(QStringLiteral("Strona %1").arg(page), right, at);
  };

  p.setFont(title);
  c.writeCentred(QStringLiteral("Lista nazw procesów"), (left + right) / 2, y);
  y += QFontMetrics(title, &device).height() + c.y(4);
  columnHeader();
  p.setFont(detail);
  const QFontMetrics fm(detail, &device);
  bool allPages = true;
  for (const Row& r : rows) {
    // A row that would reach within 2 mm of the footer rule goes to a new page, after the current
    // page gets its footer.
    if (y + lineHeight > footerRule - c.y(2)) {
      pageFooter();
      allPages = painter.newPage();
      // After a refused page nothing more is drawn, and the final footer is skipped; finish then
      // reports the failure.
      if (!allPages) break;
      ++page;
      y = c.y(kTop);
      columnHeader();
      p.setFont(detail);
    }
    c.writeCentred(r.key, c.x(kKeyCentre), y);
    int at = y;
    // The name is cut with an ellipsis so that it ends at the right margin.
    c.writeLeft(fm.elidedText(r.name, Qt::ElideRight, right - c.x(kNameLeft)), c.x(kNameLeft), at);
    y += lineHeight;
  }
  if (allPages) pageFooter();
  pages_ = page;
  return painter.finish();
}

bool writeNameListPdf(const QString& path, q_WydrukNazwaProc::Kind kind,
                      const std::vector<q_WydrukNazwaProc::Row>& rows, const QDateTime& printedAt, QString* error) {
  q_WydrukNazwaProc list(kind, printedAt);
  return writePdf(
      path, q_WydrukNazwaProc::kJobName, [&](QPagedPaintDevice& pdf) { return list.print(pdf, rows); }, error);
}

}  // namespace reports
