#pragma once

#include <QDateTime>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The drawing routines the canvas printouts share: lengths in millimetres
// turned into device dots per axis, fonts, texts written left, right or
// centred, rules and the page footer. A print position moves down the page
// as lines are written. They draw on any paged device (a printer or a PDF
// file), so the printouts can be made without windows too.
namespace reports {

// dots = round(mm x dpi / 25.4), the device's own resolution per axis.
int mmToDots(double mm, int dpi);

// Arial when no name is given, size 10 when the size asked for is below 1.
QFont makeFont(const QString& family, int pointSize, bool bold = false, bool italic = false);

// "1.18  Wydrukowano: " with the date and time of the printout.
QString footerText(const QDateTime& now);

struct Resolution {
  int x = 0, y = 0;
};

// A painter on a page with the device's resolutions.
class Canvas {
 public:
  Canvas(QPainter& painter, Resolution dpi) : p_(painter), dpi_(dpi) {}

  int x(double mm) const { return mmToDots(mm, dpi_.x); }
  int y(double mm) const { return mmToDots(mm, dpi_.y); }
  // A rectangle in millimetres (left, top, right, bottom) in dots.
  QRect pageRect(double left, double top, double right, double bottom) const;
  // The height of a line of "X" in the painter's font (ascent and
  // descent), in dots.
  int lineHeight() const;

  // `y` is the top of the text; with a line feed it grows by one line.
  void writeLeft(const QString& text, int x, int& y, bool lineFeed = false);
  void writeRight(const QString& text, int x, int y);
  void writeCentred(const QString& text, int x, int y);
  // A horizontal line drawn with a pen `width` dots wide from x to right at
  // y; y grows by twice the width.
  void rule(int width, int x, int right, int& y);
  // A rule of width 2 at the page's bottom, 1 mm lower the footer text at
  // the left edge and the page text ending at the right edge.
  void pageFooter(const QRect& page, const QString& footer, const QString& pageText);

  QPainter& painter() { return p_; }
  Resolution dpi() const { return dpi_; }

 private:
  QPainter& p_;
  Resolution dpi_;
};

}  // namespace reports
