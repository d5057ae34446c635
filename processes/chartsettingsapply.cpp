/*
 * Reads a chart settings row into ChartSettings and puts those settings onto a QCustomPlot whose
 * graphs the caller has created in series order. fromRecord turns stored texts into numbers,
 * colours and flags; a colour field whose text is unreadable keeps its default. applyDesignLook
 * gives the plain look, and applySettings sets the axes, the tickers, the background and each
 * graph's pen, line style and visibility. Colours stay BGR integers until colourFromBgr turns them
 * into QColor at drawing time. Time-axis bounds and increments are converted to the same seconds
 * key as the samples.
 */
#include "processes/chartsettingsapply.h"

#include "processes/chartseries.h"
#include "store/engine/dataset.h"

namespace processes::chart {

// The low byte is red, the next green and the third blue: 0x0000FF gives red and 0x00FFFF gives
// yellow. Bits above the third byte are ignored.
QColor colourFromBgr(qint64 bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// Example: " 32768 " gives 32768 (0x008000). With no value, the caller keeps its current colour.
std::optional<qint64> storedColour(const QString& text) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  // Negative values named the old system's palette entries; none of them
  // means anything here.
  if (!ok || v < 0 || v > 0xFFFFFF) return std::nullopt;
  return v;
}

// Compares the whole stored number, not brightness: 0x800000 gets white text and 0x00FFFF gets
// black.
QColor legendTextColour(qint64 bgr) { return bgr >= 0x7FFFFF ? QColor(Qt::white) : QColor(Qt::black); }

QString timeAxisFormat(const QString& formatCzasu) {
  // Trimmed and lower-cased, so "HH:NN" matches the known list.
  const QString f = formatCzasu.trimmed().toLower();
  if (f == QLatin1String("g:m:s")) return QStringLiteral("HH:mm:ss");
  if (f == QLatin1String("g:m")) return QStringLiteral("HH:mm");
  static const QStringList known{QStringLiteral("yyyy-mm-dd"),       QStringLiteral("yyyy-mm-dd hh"),
                                 QStringLiteral("yyyy-mm-dd hh:nn"), QStringLiteral("mm-dd hh:nn"),
                                 QStringLiteral("dd hh:nn"),         QStringLiteral("hh:nn"),
                                 QStringLiteral("hh:nn:ss"),         QStringLiteral("nn:ss")};
  if (!known.contains(f)) return QStringLiteral("HH:mm");
  QString out = f;
  out.replace(QLatin1String("mm"), QLatin1String("MM"));  // months first, before minutes take "mm"
  out.replace(QLatin1String("hh"), QLatin1String("HH"));
  // Example: "mm-dd hh:nn" becomes "MM-dd HH:mm", and "hh:nn:ss" becomes "HH:mm:ss".
  out.replace(QLatin1String("nn"), QLatin1String("mm"));
  return out;
}

namespace {

// A decimal comma is accepted, so "1,5" reads as 1.5; unreadable text gives the fallback.
double number(const QString& text, double fallback) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? v : fallback;
}

}  // namespace

// Example: "1:30" is 5400 s, or 0.0625 days, and "0,5" is 0.5 days. A negative number, more than
// three parts, or a part that is not a non-negative integer gives 0.
double timeIncrementDays(const QString& text) {
  const QString t = text.trimmed();
  if (t.contains(QLatin1Char(':'))) {
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() > 3) return 0;
    double seconds = 0;
    for (int i = 0; i < parts.size(); ++i) {
      bool ok = false;
      const int v = parts[i].toInt(&ok);
      if (!ok || v < 0) return 0;
      seconds += v * (i == 0 ? 3600.0 : i == 1 ? 60.0 : 1.0);
    }
    return seconds / 86400.0;
  }
  return std::max(0.0, number(t, 0));
}

namespace {

// Tickers that keep the settings' increment as the least distance between
// labels and draw the minor ticks the settings ask for between them (zero:
// the ticker's own choice).
template <class Base>
class SettingsTicker final : public Base {
 public:
  SettingsTicker(double minStep, int subTicks) : minStep_(minStep), subTicks_(subTicks) {}

 protected:
  // Takes the larger of the base ticker's step and minStep, so labels never come closer than the
  // increment; a minStep of 0 leaves the base choice.
  double getTickStep(const QCPRange& range) override {
    return std::max(Base::getTickStep(range), minStep_);
  }
  // A subTicks of 0 keeps the base ticker's count.
  int getSubTickCount(double tickStep) override {
    return subTicks_ > 0 ? subTicks_ : Base::getSubTickCount(tickStep);
  }

 private:
  double minStep_;
  int subTicks_;
};

// A time-axis bound: a date-time text, or a day number of the old epoch.
double timeBound(const QString& text) {
  // Empty text gives 0. Text that parses as a date-time is used as such; any other text is read as
  // a number of days with a comma allowed, and 0 or a negative number gives 0.
  if (text.trimmed().isEmpty()) return 0;
  if (const auto t = DateTime::parse(text.trimmed())) return timeKey(*t);
  const double days = number(text, 0);
  return days > 0 ? timeKey(DateTime::fromDays(days)) : 0;
}

// Field names are the prefix joined to a suffix, e.g. "OsLewa" and "Minimum" give "OsLewaMinimum".
AxisSettings axisOf(const store::Record& r, const char* prefix, const char* minName, const char* maxName) {
  const QString p = QString::fromLatin1(prefix);
  AxisSettings a;
  a.min = r.asDouble(p + QLatin1String(minName));
  a.max = r.asDouble(p + QLatin1String(maxName));
  a.inc = r.asDouble(p + QLatin1String("Inc"));
  a.automatic = r.asBool(p + QLatin1String("Automat"));
  a.grid = r.asBool(p + QLatin1String("GridVisible"));
  a.ticks = r.asInt(p + QLatin1String("Ticks"));
  return a;
}

// Leaves target untouched unless the field holds a number in 0..0xFFFFFF, so the default stays.
void setColour(qint64& target, const store::Record& r, const char* field) {
  if (const auto c = storedColour(r.text(QString::fromLatin1(field)))) target = *c;
}

QPen gridPen(int width) { return QPen(QColor(200, 200, 200), width, Qt::DotLine); }

void applyAxis(QCPAxis* axis, const AxisSettings& a, int gridWidth) {
  // The range is set only when automatic is off and max > min; otherwise the axis keeps its
  // current range.
  if (!a.automatic && a.max > a.min) axis->setRange(a.min, a.max);
  axis->grid()->setVisible(a.grid);
  axis->grid()->setPen(gridPen(gridWidth));
  // A new ticker each time, so a row without an increment does not keep
  // the one of the row shown before.
  axis->setTicker(QSharedPointer<SettingsTicker<QCPAxisTicker>>::create(std::max(0.0, a.inc), std::max(0, a.ticks)));
  // A negative ticks value turns sub-ticks off, 0 leaves the ticker's own count, and a positive
  // value sets the count.
  axis->setSubTicks(a.ticks >= 0);
}

}  // namespace

// Both value axes read the same field names behind different prefixes; the time axis reads its own
// fields, and its bounds and increment are converted from text.
ChartSettings ChartSettings::fromRecord(const store::Record& r) {
  ChartSettings s;
  s.left = axisOf(r, "OsLewa", "Minimum", "Maksimum");
  s.right = axisOf(r, "OsPrawa", "Minimum", "Maksimum");
  s.timeAutomatic = r.asBool(QStringLiteral("OsDolnaAutomat"));
  s.timeGrid = r.asBool(QStringLiteral("OsDolnaGridVisible"));
  s.timeTicks = r.asInt(QStringLiteral("OsDolnaTicks"));
  s.timeMin = timeBound(r.text(QStringLiteral("OsDolnaMin")));
  s.timeMax = timeBound(r.text(QStringLiteral("OsDolnaMaks")));
  s.timeDeltaDays = timeIncrementDays(r.text(QStringLiteral("OsDolnaDelta")));
  // An empty FormatCzasu keeps the default "hh:nn".
  if (!r.text(QStringLiteral("FormatCzasu")).isEmpty()) s.format = r.text(QStringLiteral("FormatCzasu"));
  setColour(s.background, r, "KolorTla");
  s.linear = r.asBool(QStringLiteral("TrzyWymiary"));
  const char* shown[] = {"NaWykTempKomory", "NaWykTempBatonu", "NaWykWilgotnosc",
                         "NaWykZadTKomory", "NaWykZadTBatonu", "NaWykZadWilgotnosc"};
  // The flags follow series 0 to 5 in order.
  for (int i = 0; i < 6; ++i) s.shown[i] = r.asBool(QString::fromLatin1(shown[i]));
  setColour(s.colours[0], r, "KolorTempKomory");
  setColour(s.colours[1], r, "KolorTempBatonu");
  setColour(s.colours[2], r, "KolorWilgotnosci");
  s.grubLinii = r.asInt(QStringLiteral("Grub_Linii"));
  s.stepLines = r.asBool(QStringLiteral("ViewNaglowek"));
  setColour(s.stepColour, r, "Kolor_Lini_Faz");
  s.markers = r.asBool(QStringLiteral("ZnakiGraficzne"));
  s.colourMarkers = r.asBool(QStringLiteral("PrintPortret"));
  const char* marks[] = {"ZnakGKomora", "ZnakGBaton", "ZnakGWilg", "ZnakGZadKomora", "ZnakGZadBaton", "ZnakGZadWilg"};
  for (int i = 0; i < 6; ++i) {
    const QString m = r.text(QString::fromLatin1(marks[i]));
    // An empty field gives 'l'; of a longer text only the first character is kept.
    s.markerChars[i] = m.isEmpty() ? QLatin1Char('l') : m.front();
  }
  return s;
}

namespace {

QCPAxis* axisOfSeries(QCustomPlot& plot, int series) {
  // Humidity and its set value use the right axis; every other series uses the left one.
  return series == Wilgotn || series == ZadWilgotn ? plot.yAxis2 : plot.yAxis;
}

// The value axis is set on each call, so a series keeps the same axis whichever look is applied
// last.
void style(QCustomPlot& plot, const ChartGraphs& g, int series, QColor colour, int width, bool dotted, bool stairs) {
  QCPGraph* graph = g.graph[series];
  graph->setValueAxis(axisOfSeries(plot, series));
  graph->setPen(QPen(colour, width, dotted ? Qt::DotLine : Qt::SolidLine));
  graph->setLineStyle(stairs ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
  graph->setScatterStyle(QCPScatterStyle::ssNone);
}

}  // namespace

void applyDesignLook(QCustomPlot& plot, const ChartGraphs& g) {
  const std::array<QColor, 6> colours{Qt::red, Qt::green, Qt::yellow, Qt::blue, Qt::white, Qt::gray};
  for (int s = 0; s < 6; ++s) {
    // Series 0 to 2 get solid lines, and 3 to 5 get dotted stairs.
    style(plot, g, s, colours[s], 1, s >= 3, s >= 3);
    g.graph[s]->setVisible(true);
  }
  // Series 6 to 9 are hidden; the visibility of the smoke series is not changed here.
  for (int s = CzasCyklu; s <= NrFazy; ++s) g.graph[s]->setVisible(false);
  style(plot, g, TempSmoke, Qt::yellow, 1, false, false);
  auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
  ticker->setDateTimeFormat(QStringLiteral("HH:mm"));
  // The keys are wall time taken as UTC, so labels are formatted in UTC to show that wall time
  // unshifted.
  ticker->setTimeZone(QTimeZone::utc());
  plot.xAxis->setTicker(ticker);
  plot.yAxis2->setVisible(true);
}

void applySettings(QCustomPlot& plot, const ChartGraphs& g, const ChartSettings& s) {
  // Example: Grub_Linii 4 gives w = 4 and d = 2; grids and set values take d.
  const int w = lineWidth(s.grubLinii), d = dottedWidth(w);
  applyAxis(plot.yAxis, s.left, d);
  applyAxis(plot.yAxis2, s.right, d);

  // The keys are seconds.
  auto ticker =
      QSharedPointer<SettingsTicker<QCPAxisTickerDateTime>>::create(s.timeDeltaDays * 86400.0, std::max(0, s.timeTicks));
  ticker->setDateTimeFormat(timeAxisFormat(s.format));
  ticker->setTimeZone(QTimeZone::utc());
  plot.xAxis->setTicker(ticker);
  plot.xAxis->grid()->setVisible(s.timeGrid);
  plot.xAxis->grid()->setPen(gridPen(d));
  plot.xAxis->setSubTicks(s.timeTicks >= 0);
  if (!s.timeAutomatic && s.timeMax > s.timeMin) plot.xAxis->setRange(s.timeMin, s.timeMax);

  plot.setBackground(colourFromBgr(s.background));
  plot.axisRect()->setBackground(colourFromBgr(s.background));

  for (int i = 0; i < 3; ++i) {
    const QColor c = colourFromBgr(s.colours[i]);
    // Measured values are stairs unless linear is set; set values are always dotted stairs in the
    // same colour, drawn thinner.
    style(plot, g, i, c, w, false, !s.linear);
    style(plot, g, i + 3, c, d, true, true);
    g.graph[i]->setVisible(s.shown[i]);
    g.graph[i + 3]->setVisible(s.shown[i + 3]);
  }
  // The smoke series keeps its current pen colour; only its width and line style follow the
  // settings.
  style(plot, g, TempSmoke, g.graph[TempSmoke]->pen().color(), w, false, !s.linear);

  // The right axis is drawn in the humidity colour, so it reads as the humidity scale.
  const QColor humidity = colourFromBgr(s.colours[2]);
  QCPAxis* right = plot.yAxis2;
  right->setVisible(true);
  right->setBasePen(QPen(humidity));
  right->setTickPen(QPen(humidity));
  right->setSubTickPen(QPen(humidity));
  right->setTickLabelColor(humidity);
}

}  // namespace processes::chart
