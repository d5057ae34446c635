#pragma once

#include <QDateTime>
#include <QFont>
#include <QRect>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;
class QPrinter;
class QWidget;

// The printing routines the canvas printouts share: lengths in millimetres
// turned into printer dots per axis, fonts, texts written left, right or
// centred, rules and the page footer. A print position moves down the page
// as lines are written.
namespace processes::print {

// dots = round(mm x dpi / 25.4), the printer's own resolution per axis.
int mmToDots(double mm, int dpi);

// Arial when no name is given, size 10 when the size asked for is below 1.
QFont makeFont(const QString& family, int pointSize, bool bold = false, bool italic = false);

// The printer to use: a printer CUPS offers, by name (the one already set
// when the name is empty or unknown), or a PDF file when `pdfFile` is given.
// Orientation 1 portrait, 2 landscape, 0 keeps it. The two resolutions, or
// nothing when the printer gives no page settings.
struct Resolution {
  int x = 0, y = 0;
};
std::optional<Resolution> choosePrinter(QPrinter& printer, const QString& name, int orientation,
                                        const QString& pdfFile = {});

// Whether the station asks for the printer dialog first; the dialog itself
// is a hook so that the decision can be checked without a modal loop.
// True when the printout may go on (no dialog asked for, or it was
// accepted).
using PrinterDialog = std::function<bool(QPrinter&, QWidget* parent)>;
bool modalPrinterDialog(QPrinter& printer, QWidget* parent);
bool confirmPrinter(QPrinter& printer, bool askFirst, QWidget* parent,
                    const PrinterDialog& dialog = modalPrinterDialog);

// "1.18  Wydrukowano: " with the date and time of the printout.
QString footerText(const QDateTime& now);

// A painter on a printer page with the printer's resolutions.
class Canvas {
 public:
  Canvas(QPainter& painter, Resolution dpi) : p_(painter), dpi_(dpi) {}

  int x(double mm) const { return mmToDots(mm, dpi_.x); }
  int y(double mm) const { return mmToDots(mm, dpi_.y); }
  // A rectangle in millimetres (left, top, right, bottom) in dots.
  QRect pageRect(double left, double top, double right, double bottom) const;
  // The height of "X" in the painter's font, in dots.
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

}  // namespace processes::print
