#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <optional>

#include "qcustomplot.h"

namespace store {
class Record;
}

// The chart settings row (Setchart) as the process chart uses it, and how it
// is put onto a QCustomPlot.
namespace processes::chart {

// Colours are stored as the number 0x00BBGGRR in text.
QColor colourFromBgr(qint64 bgr);
std::optional<qint64> storedColour(const QString& text);
// Legend boxes: white text on colours whose stored value is at least
// 0x7FFFFF, black on the others.
QColor legendTextColour(qint64 bgr);

// The time-axis format for QDateTime ("yyyy-mm-dd hh:nn" gives
// "yyyy-MM-dd HH:mm"; the older "g:m:s" and "g:m" mean "HH:mm:ss" and
// "HH:mm"; empty or unknown: "HH:mm").
QString timeAxisFormat(const QString& formatCzasu);

// OsDolnaDelta: "h:mm" or "h:mm:ss", or a number of days; 0 when unreadable.
double timeIncrementDays(const QString& text);

struct AxisSettings {
  double min = 0, max = 100, inc = 0;
  bool automatic = true, grid = true;
  int ticks = 0;  // minor ticks between labels; applied only when not 0
};

struct ChartSettings {
  AxisSettings left, right;
  // The time axis: range and increment as days (the stored texts), zero
  // when unset.
  bool timeAutomatic = true, timeGrid = true;
  double timeMin = 0, timeMax = 0, timeDeltaDays = 0;
  int timeTicks = 0;
  QString format = QStringLiteral("hh:nn");
  qint64 background = 0xFFFFFF;
  bool linear = false;                                            // TrzyWymiary
  std::array<bool, 6> shown{true, true, true, true, true, true};  // series 0-5
  std::array<qint64, 3> colours{0x0000FF, 0x008000, 0x00FFFF};    // chamber, core, humidity (BGR)
  int grubLinii = 1;
  bool stepLines = true;  // ViewNaglowek
  qint64 stepColour = 0x000000;
  bool markers = false, colourMarkers = false;
  // The stored codes of the markers (a filled circle until a row says
  // otherwise).
  std::array<QChar, 6> markerChars{u'l', u'l', u'l', u'l', u'l', u'l'};

  // A settings row; fields left empty keep the values above.
  static ChartSettings fromRecord(const store::Record& r);
};

// The eleven graphs in series order (six to nine carry values but are never
// drawn) with their axes, the left and right axes and the time axis.
struct ChartGraphs {
  std::array<QCPGraph*, 11> graph{};
};

// The look without settings: red, green and yellow solid lines, blue, white
// and gray dotted set values, time labels "hh:mm" every minute.
void applyDesignLook(QCustomPlot& plot, const ChartGraphs& graphs);
// Axes, time format, background, line styles, shown series, colours and
// widths from the row. The smoke series (10) follows series 0's line style;
// whether it is shown is the caller's business.
void applySettings(QCustomPlot& plot, const ChartGraphs& graphs, const ChartSettings& s);

}  // namespace processes::chart
