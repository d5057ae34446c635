#include "reports/canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace reports {

int mmToDots(double mm, int dpi) { return static_cast<int>(std::lround(mm * dpi / 25.4)); }

QFont makeFont(const QString& family, int pointSize, bool bold, bool italic) {
  QFont f(family.trimmed().isEmpty() ? QStringLiteral("Arial") : family.trimmed());
  f.setPointSize(pointSize < 1 ? 10 : pointSize);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

QString footerText(const QDateTime& now) {
  return QStringLiteral("1.18  Wydrukowano: ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QRect Canvas::pageRect(double left, double top, double right, double bottom) const {
  return QRect(QPoint(x(left), y(top)), QPoint(x(right), y(bottom)));
}

// The cell of a line (ascent and descent), as the printer's text height of
// "X" has always meant; the ink of the letter alone would let lines touch.
int Canvas::lineHeight() const { return QFontMetrics(p_.font(), p_.device()).height(); }

// Texts are placed by their top edge, as the print position counts from the
// top of a line.
void Canvas::writeLeft(const QString& text, int x, int& y, bool lineFeed) {
  const QFontMetrics fm(p_.font(), p_.device());
  p_.drawText(x, y + fm.ascent(), text);
  if (lineFeed) y += lineHeight();
}

void Canvas::writeRight(const QString& text, int x, int y) {
  const QFontMetrics fm(p_.font(), p_.device());
  p_.drawText(x - fm.horizontalAdvance(text), y + fm.ascent(), text);
}

void Canvas::writeCentred(const QString& text, int x, int y) {
  const QFontMetrics fm(p_.font(), p_.device());
  p_.drawText(x - fm.horizontalAdvance(text) / 2, y + fm.ascent(), text);
}

void Canvas::rule(int width, int x, int right, int& y) {
  const QPen before = p_.pen();
  QPen pen(before.color());
  pen.setWidth(width);
  p_.setPen(pen);
  p_.drawLine(x, y, right, y);
  p_.setPen(before);
  y += 2 * width;
}

void Canvas::pageFooter(const QRect& page, const QString& footer, const QString& pageText) {
  int y = page.bottom();
  rule(2, page.left(), page.right(), y);
  y = page.bottom() + this->y(1);
  writeLeft(footer, page.left(), y);
  writeRight(pageText, page.right(), y);
}

}  // namespace reports
