#include "reports/shortlist.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <vector>

#include "reports/canvas.h"
#include "reports/pagedpainter.h"
#include "reports/pdffile.h"
#include "store/engine/dataset.h"
#include "store/module/processfilter.h"

namespace reports {

const QString ShortList::kJobName = QStringLiteral("KWZ-Skr.lista proces.");

QString ShortList::subtitle(const store::ProcessFilter& filter) {
  if (!filter.active) return {};
  QString out;
  if (!filter.from.isZero()) out += QStringLiteral("od: ") + filter.from.dateText();
  if (!filter.to.isZero()) out += QStringLiteral(" do: ") + filter.to.dateText();
  return out;
}

ShortList::ShortList(QString subtitle, QDateTime printedAt)
    : subtitle_(std::move(subtitle)), printedAt_(std::move(printedAt)) {}

namespace {

// The page rectangle and the columns, in millimetres; the columns count
// from the rectangle's left edge.
constexpr double kLeft = 20, kTop = 15, kRight = 195, kBottom = 272;
constexpr double kBreakRoom = 5;  // less than this above the bottom: new page

QString elided(const QPainter& p, const QString& text, int width) {
  return QFontMetrics(p.font(), p.device()).elidedText(text, Qt::ElideRight, std::max(width, 0));
}

class Pages {
 public:
  Pages(PagedPainter& painter, Canvas& c, const QDateTime& printedAt)
      : painter_(painter),
        p_(painter.painter()),
        c_(c),
        printedAt_(printedAt),
        page_(c.pageRect(kLeft, kTop, kRight, kBottom)) {}

  void title(const QString& text) {
    p_.setFont(makeFont(QStringLiteral("Arial"), 15));
    int y = y_;
    c_.writeLeft(text, page_.left(), y);
    y_ += c_.lineHeight() + c_.y(5);
  }

  void columnHeader() {
    p_.setFont(makeFont(QStringLiteral("Times New Roman"), 9));
    c_.rule(2, page_.left(), page_.right(), y_);
    y_ += c_.y(1);
    const std::pair<double, const char*> titles[] = {
        {7, "LP"}, {23, " Data Godzina"}, {44, " ID wyrobu "}, {74, "Nazwa  procesu"}, {136, "Prog."}, {148, "Komora"}};
    for (const auto& [mm, text] : titles) c_.writeCentred(QString::fromUtf8(text), at(mm), y_);
    y_ += c_.lineHeight() + c_.y(2);
    c_.rule(2, page_.left(), page_.right(), y_);
  }

  // False when the printer refused the page the next line needs.
  bool line(const store::Record& r) {
    p_.setFont(makeFont(QStringLiteral("Times New Roman"), 9));
    const QString program = r.text(QStringLiteral("NrProgramu"));
    const QFontMetrics fm(p_.font(), p_.device());
    c_.writeRight(QString::asprintf("%d", r.asInt(QStringLiteral("Lp"))), at(11), y_);
    // Without its seconds: the full date and time in this font is wider than
    // the room between the number and the product ID, and would run into both.
    const auto start = r.asDateTime(QStringLiteral("DataGodzina"));
    if (start) c_.writeCentred(start->dateText() + QLatin1Char(' ') + start->shortTimeText(), at(24), y_);
    int y = y_;
    c_.writeLeft(elided(p_, r.text(QStringLiteral("Id_procesu")), at(51) - at(37) - c_.x(1)), at(37), y);
    // A long name or controller name is cut short rather than run into the
    // next column or off the page.
    const int nameRoom = at(138) - fm.horizontalAdvance(program) - c_.x(2) - at(51);
    c_.writeLeft(elided(p_, r.text(QStringLiteral("nazwa_procesu")), nameRoom), at(51), y);
    c_.writeRight(program, at(138), y_);
    c_.writeLeft(elided(p_, r.text(QStringLiteral("Nazwa_sterownika")), page_.right() - at(143)), at(143), y);
    y_ += c_.lineHeight();
    if (page_.bottom() - y_ < c_.y(kBreakRoom)) {
      footer();
      if (!painter_.newPage()) return false;
      y_ = page_.top();
      columnHeader();
    }
    return true;
  }

  void footer() {
    p_.setFont(makeFont(QStringLiteral("Courier New"), 8));
    c_.pageFooter(page_, footerText(printedAt_), QString::asprintf("Strona %d", number_));
    ++number_;
  }

  int pagesDone() const { return number_ - 1; }

 private:
  int at(double mm) const { return page_.left() + c_.x(mm); }

  PagedPainter& painter_;
  QPainter& p_;
  Canvas& c_;
  QDateTime printedAt_;
  QRect page_;
  int y_ = page_.top();
  int number_ = 1;
};

}  // namespace

bool ShortList::print(QPagedPaintDevice& device, store::Dataset& processes) {
  pages_ = 0;
  PagedPainter painter(device);
  if (!painter.begin()) return false;
  QPainter& p = painter.painter();
  p.setPen(QPen(Qt::black, 1));
  Canvas c(p, Resolution{device.logicalDpiX(), device.logicalDpiY()});
  Pages pages(painter, c, printedAt_);
  pages.title(QStringLiteral("Lista procesów ") + subtitle_);
  pages.columnHeader();
  // Read in windows of rows after the last one read: the table's cursor,
  // and with it the grid and the sample table, stay where they are.
  const bool allLines = processes.forEachRecord([&](const store::Record& r) { return pages.line(r); });
  if (allLines) pages.footer();
  pages_ = pages.pagesDone();
  return painter.finish();
}

bool writeShortListPdf(const QString& path, store::Dataset& processes, const QString& subtitle,
                       const QDateTime& printedAt, QString* error, int* pages) {
  ShortList list(subtitle, printedAt);
  const bool written = writePdf(
      path, ShortList::kJobName, [&](QPagedPaintDevice& pdf) { return list.print(pdf, processes); }, error);
  if (pages) *pages = list.pageCount();
  return written;
}

}  // namespace reports
