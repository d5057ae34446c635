/*
 * Prints a process's samples as a table: the expanded header, grouped column titles, one row per
 * sample, and the expanded footer as a summary. printProcessTable opens the tables, limits the
 * samples to a range and builds the report from the current settings and process. print sets A4
 * with 10 mm margins and computes a Layout of sizes and fonts once. It then draws the title band,
 * the column headers, the rows with page breaks and the summary. writeProcessTablePdf runs the
 * same into a PDF file. Outcome tells an empty sample table apart from a device that failed.
 */
#include "reports/tableprintout.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <vector>

#include "reports/canvas.h"
#include "reports/pagedpainter.h"
#include "reports/pdffile.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"
#include "store/module/samplerange.h"

namespace reports {

namespace {

// One printed column: the sample field, its width in millimetres and its two title lines.
struct Column {
  const char* field;
  double widthMm;
  const char* title1;
  const char* title2;
};

// The measured values, then the set values; 190 mm, the width of A4
// within its margins.
constexpr std::array<Column, 11> kColumns{{
    {"DataGodz", 33, "Data", "rejestracji"},
    {"NrFazy", 10, "Faza", ""},
    {"NrCyklu", 10, "Cykl", ""},
    {"CzasCykluStr", 16, "Czas", "cyklu"},
    {"TempBatonu", 17, "Temp.", "Batonu "},
    {"TempKomory", 19, "Temp.", "Komory [°C]"},
    {"Wilgotn", 17, "Wilgo", "tność [%]"},
    {"ZadCzasCykluStr", 16, "Czas", "cyklu"},
    {"ZadTempBatonu", 17, "Temp.", "Batonu "},
    {"ZadTempKomory", 19, "Temp.", "Komory [°C]"},
    {"ZadWilgotn", 16, "Wilgo", "tność [%]"},
}};
// "Rejestracje" spans the five columns before the set values, "Zadane
// parametry" the four set values.
constexpr int kMeasuredFirst = 2, kMeasuredLast = 6, kSetFirst = 7, kSetLast = 10;

// The margin on each side, set on the device in print; Layout positions count from inside the
// margins.
constexpr double kMarginMm = 10;

}  // namespace

// What print measures once and the drawing methods share: the page size in dots, the column edges,
// the fonts, the line heights and the rule pen.
struct QR_WYDRUK_TAB::Layout {
  Resolution dpi;
  int width = 0, height = 0;  // the page within its margins, in dots
  // edge[i] is column i's left edge; the last entry is the right edge of the final column.
  std::array<int, kColumns.size() + 1> edge{};
  QFont title, group, columnTitle, detail, summary, footer;
  int detailLine = 0, footerBand = 0, rulePen = 1;

  int x(double mm) const { return mmToDots(mm, dpi.x); }
  int y(double mm) const { return mmToDots(mm, dpi.y); }
  int lineOf(const QFont& f, const QPaintDevice* d) const { return QFontMetrics(f, d).height(); }
};

const QString QR_WYDRUK_TAB::kJobName = QStringLiteral("Wykres procesu");

QR_WYDRUK_TAB::QR_WYDRUK_TAB(PrintTemplates settings, ReportTextExpansion expansion, QDateTime printedAt)
    : settings_(std::move(settings)), expansion_(std::move(expansion)), printedAt_(std::move(printedAt)) {}

// Keeps at most three lines. A blank third line is dropped, and then a blank second line too; the
// first is always kept. For example, {"A", "", ""} gives {"A"}, while {"A", "", "C"} keeps all
// three.
QStringList QR_WYDRUK_TAB::titleLines(const QStringList& expandedHeader) {
  QStringList lines = expandedHeader.mid(0, 3);
  while (lines.size() < 3) lines.append(QString());
  if (lines[2].trimmed().isEmpty()) {
    lines.removeLast();
    if (lines[1].trimmed().isEmpty()) lines.removeLast();
  }
  return lines;
}

const QStringList& QR_WYDRUK_TAB::fields() {
  // Built once, on the first call, in column order.
  static const QStringList all = [] {
    QStringList f;
    for (const Column& c : kColumns) f.append(QLatin1String(c.field));
    return f;
  }();
  return all;
}

QString QR_WYDRUK_TAB::cellText(const store::Record& sample, const QString& field) {
  const QVariant v = sample.value(field);
  if (v.isNull()) return {};
  const bool temperature = field == QLatin1String("TempBatonu") || field == QLatin1String("TempKomory");
  // A temperature equal to -300 and a humidity equal to 0 print as empty cells; other values use
  // the dataset's display text.
  if (temperature && v.toDouble() == -300) return {};
  if (field == QLatin1String("Wilgotn") && v.toDouble() == 0) return {};
  return sample.displayText(field);
}

int QR_WYDRUK_TAB::drawColumnHeader(QPainter& p, const Layout& l, int y) const {
  const QPen rule(Qt::black, l.rulePen);
  p.setPen(rule);
  p.drawLine(0, y, l.width, y);
  y += l.y(0.6);

  p.setFont(l.group);
  const int groupLine = l.lineOf(l.group, p.device());
  auto spanned = [&](int first, int last, const char* text) {
    // A group title is centred over the span from its first column's left edge to its last
    // column's right edge: columns 2–6 for the measured values, 7–10 for the set values.
    const QRect r(l.edge[first], y, l.edge[last + 1] - l.edge[first], groupLine);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8(text));
  };
  spanned(kMeasuredFirst, kMeasuredLast, "Rejestracje");
  spanned(kSetFirst, kSetLast, "Zadane parametry");
  y += groupLine;

  p.setFont(l.columnTitle);
  const int titleLine = l.lineOf(l.columnTitle, p.device());
  for (size_t i = 0; i < kColumns.size(); ++i) {
    const int left = l.edge[i], w = l.edge[i + 1] - l.edge[i];
    p.drawText(QRect(left, y, w, titleLine), Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8(kColumns[i].title1));
    p.drawText(QRect(left, y + titleLine, w, titleLine), Qt::AlignHCenter | Qt::AlignTop,
               QString::fromUtf8(kColumns[i].title2));
  }
  // Two title lines and a gap; the value returned, 0.8 mm below the second rule, is where the
  // first row goes.
  y += 2 * titleLine + l.y(0.6);
  p.drawLine(0, y, l.width, y);
  return y + l.y(0.8);
}

namespace {

// The program's mark: a chamber with its door and rising smoke.
void drawMark(QPainter& p, const QRect& r) {
  // save and restore return the pen, brush, font and hints to the caller unchanged.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor navy(0x1f, 0x3a, 0x68);
  // The pen width scales with the mark's height, with a minimum of 1 dot.
  p.setPen(QPen(navy, std::max(1, r.height() / 18)));
  p.setBrush(Qt::NoBrush);
  const QRect chamber(r.left(), r.top() + r.height() / 3, r.height() * 2 / 3, r.height() * 2 / 3);
  p.drawRect(chamber);
  p.drawRect(chamber.adjusted(chamber.width() / 5, chamber.height() / 5, -chamber.width() / 5, 0));
  QPainterPath smoke;
  const int sx = chamber.center().x();
  smoke.moveTo(sx, chamber.top());
  smoke.cubicTo(sx - r.height() / 6, chamber.top() - r.height() / 8, sx + r.height() / 6,
                chamber.top() - r.height() / 5, sx, r.top());
  p.drawPath(smoke);
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setPixelSize(std::max(1, r.height() * 2 / 3));
  p.setFont(f);
  p.setPen(navy);
  p.drawText(QRect(chamber.right() + r.height() / 5, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignBottom,
             QStringLiteral("KWZ"));
  p.restore();
}

}  // namespace

void QR_WYDRUK_TAB::drawPageFooter(QPainter& p, const Layout& l) const {
  // The footer rule sits footerBand (7.5 mm) above the bottom of the area inside the margins.
  int y = l.height - l.footerBand;
  p.setPen(QPen(Qt::black, l.rulePen));
  p.drawLine(0, y, l.width, y);
  y += l.y(1);
  drawMark(p, QRect(0, y, l.x(16), l.y(5)));
  p.setFont(l.footer);
  const int line = l.lineOf(l.footer, p.device());
  // The text's bottom lines up with the bottom of the 5 mm mark.
  const int textY = y + l.y(5) - line;
  auto labelled = [&](double labelEndMm, const QString& label, const QString& value) {
    p.drawText(QRect(0, textY, l.x(labelEndMm), line), Qt::AlignRight | Qt::AlignTop, label);
    p.drawText(QRect(l.x(labelEndMm + 1.5), textY, l.width, line), Qt::AlignLeft | Qt::AlignTop, value);
  };
  labelled(118, QStringLiteral("Wydrukowano dnia:"), printedAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  // newPage draws the footer before it increments pages_, so here pages_ is this page's number.
  labelled(176, QStringLiteral("Strona"), QString::number(pages_));
}

QR_WYDRUK_TAB::Outcome QR_WYDRUK_TAB::print(QPagedPaintDevice& device, store::Dataset& samples) {
  pages_ = 0;
  // An inactive or empty sample table ends the call before the device is touched.
  if (!samples.active() || samples.isEmpty()) return Outcome::NoSamples;
  // The layout is set before painting begins; the width and height read below come after it.
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
  PagedPainter painter(device);
  if (!painter.begin()) return Outcome::DeviceFailed;
  QPainter& p = painter.painter();

  Layout l;
  l.dpi = {device.logicalDpiX(), device.logicalDpiY()};
  l.width = device.width();
  l.height = device.height();
  double mm = 0;
  for (size_t i = 0; i < kColumns.size(); ++i) {
    l.edge[i] = l.x(mm);
    mm += kColumns[i].widthMm;
  }
  // The closing edge is clamped to the page width, so rounding cannot push the last column past
  // the page.
  l.edge[kColumns.size()] = std::min(l.x(mm), l.width);
  // The header and summary fonts come from the settings; makeFont uses Arial for an empty family
  // and size 10 for a size below 1.
  l.title = makeFont(settings_.headerFont, settings_.headerSize);
  l.group = makeFont(QStringLiteral("Arial"), 9, true);
  l.columnTitle = makeFont(QStringLiteral("Arial"), 8, true);
  l.detail = makeFont(QStringLiteral("Arial"), 8);
  l.summary = makeFont(settings_.footerFont, settings_.footerSize);
  l.footer = makeFont(QStringLiteral("Arial"), 8);
  l.detailLine = l.lineOf(l.detail, &device);
  l.footerBand = l.y(7.5);
  // The rule pen is at least 1 dot; at 600 dpi, 0.25 mm rounds to 6 dots.
  l.rulePen = std::max(1, l.y(0.25));
  // Rows and the summary must end above this line, 1 mm above the footer rule.
  const int bottom = l.height - l.footerBand - l.y(1);

  pages_ = 1;
  int y = 0;
  // Title band, first page only.
  {
    p.setPen(QPen(Qt::black, l.rulePen));
    p.drawLine(0, y, l.width, y);
    y += l.y(1.5);
    p.setFont(l.title);
    const int line = l.lineOf(l.title, &device);
    for (const QString& text : titleLines(expansion_.expand(settings_.header))) {
      p.drawText(QRect(0, y, l.width, line), Qt::AlignLeft | Qt::AlignTop, text);
      y += line;
    }
    y += l.y(1.5);
  }
  y = drawColumnHeader(p, l, y);

  // Closes the page with its footer, starts the next one and draws the column headers at its top;
  // it returns false when the device refuses the page.
  auto newPage = [&]() -> bool {
    drawPageFooter(p, l);
    if (!painter.newPage()) return false;
    ++pages_;
    y = drawColumnHeader(p, l, 0);
    return true;
  };

  const std::vector<QString> names(fields().begin(), fields().end());
  std::vector<store::FieldRef> refs;
  // Refs are resolved once; a field the sample table lacks gives an empty cell in every row.
  for (const QString& f : names) refs.push_back(samples.fieldRef(f));
  const bool allLines = samples.forEachRecord([&](const store::Record& r) {
    // The page break is checked before each row; returning false stops the walk.
    if (y + l.detailLine > bottom && !newPage()) return false;
    p.setFont(l.detail);
    p.setPen(Qt::black);
    for (size_t i = 0; i < names.size(); ++i) {
      const QString text = refs[i].valid() ? cellText(r, names[i]) : QString();
      const int left = l.edge[i], w = l.edge[i + 1] - l.edge[i];
      // The first column is left-aligned with a 1 mm inset; the others are centred.
      if (i == 0)
        p.drawText(QRect(left + l.x(1), y, w - l.x(1), l.detailLine), Qt::AlignLeft | Qt::AlignTop, text);
      else
        p.drawText(QRect(left, y, w, l.detailLine), Qt::AlignHCenter | Qt::AlignTop, text);
    }
    y += l.detailLine;
    return true;
  });
  if (!allLines) return Outcome::DeviceFailed;

  // Summary: a blank line, the footer's lines, a blank line.
  QStringList summary{QString()};
  summary += expansion_.expand(settings_.footer);
  summary.append(QString());
  const int summaryLine = l.lineOf(l.summary, &device);
  // The summary's height is 1 mm plus one line per entry; a footer that expands to two lines gives
  // four entries.
  const int summaryHeight = l.y(1) + static_cast<int>(summary.size()) * summaryLine;
  // The summary is kept whole: when it would not fit above `bottom`, it moves to a new page.
  if (y + summaryHeight > bottom && !newPage()) return Outcome::DeviceFailed;
  p.setPen(QPen(Qt::black, l.rulePen));
  p.drawLine(0, y, l.width, y);
  y += l.y(1);
  p.setFont(l.summary);
  for (const QString& text : summary) {
    p.drawText(QRect(0, y, l.width, summaryLine), Qt::AlignLeft | Qt::AlignTop, text);
    y += summaryLine;
  }
  drawPageFooter(p, l);
  return painter.finish() ? Outcome::Printed : Outcome::DeviceFailed;
}

QR_WYDRUK_TAB::Outcome writeProcessTablePdf(store::TDataModule1& dm, const QString& path,
                                            const store::SampleRange& range, const QDateTime& printedAt,
                                            QString* error) {
  using Outcome = QR_WYDRUK_TAB::Outcome;
  // The outcome stays DeviceFailed when draw never runs, for example when the file cannot be
  // opened.
  Outcome outcome = Outcome::DeviceFailed;
  const bool written = writePdf(
      path, QR_WYDRUK_TAB::kJobName,
      [&](QPagedPaintDevice& pdf) {
        outcome = printProcessTable(dm, pdf, range, printedAt);
        return outcome == Outcome::Printed;
      },
      error);
  // A table that printed but whose file was not committed counts as DeviceFailed; NoSamples passes
  // through, and writePdf has already discarded that file.
  return outcome == Outcome::Printed && !written ? Outcome::DeviceFailed : outcome;
}

QR_WYDRUK_TAB::Outcome printProcessTable(store::TDataModule1& dm, QPagedPaintDevice& device,
                                         const store::SampleRange& range, const QDateTime& printedAt) {
  // Both tables are opened when closed, so the current process and its samples can be read.
  for (store::Dataset* t : {dm.Tab_procmain.get(), dm.Tab_procdata.get()})
    if (!t->active()) t->open();
  store::ScopedSampleRange filter(*dm.Tab_procdata, range);
  // The templates and the placeholder sources are read from the current rows before any drawing
  // starts.
  QR_WYDRUK_TAB report(PrintTemplates::current(dm), ReportTextExpansion::forCurrentProcess(dm), printedAt);
  return report.print(device, *dm.Tab_procdata);
}

}  // namespace reports
