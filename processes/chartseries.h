#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "common/datetime.h"

namespace store {
class Dataset;
}

// What the process chart computes without drawing anything: the samples as
// series, line widths, the readout under the cursor and the step lines.
namespace processes::chart {

// Positions matter: the readout fields and the settings address series by
// number.
enum Series : int {
  TempKomory = 0,
  TempBatonu,
  Wilgotn,
  ZadTempKomory,
  ZadTempBatonu,
  ZadWilgotn,
  CzasCyklu,
  ZadCzasCyklu,
  NrCyklu,
  NrFazy,
  TempSmoke,
  kSeriesCount
};

// The sample field each series reads.
const std::array<QString, kSeriesCount>& seriesFields();

// x is the key of the chart's time axis: seconds from 1970-01-01 of the
// local wall time taken as UTC (so daylight-saving changes never fold the
// axis). Cycle times (series 6 and 7) are kept in milliseconds of the day.
double timeKey(DateTime t);
DateTime keyTime(double key);

struct ChartData {
  std::vector<double> x;
  std::array<std::vector<double>, kSeriesCount> y;

  int size() const { return static_cast<int>(x.size()); }
  void append(double key, const std::array<double, kSeriesCount>& values);
  void clear();
};

// The samples of a process in time order, whatever order the table gives.
ChartData loadSamples(store::Dataset& samples);

// Grub_Linii clipped to 1..5; the dotted set values and the grids are
// thinner (1, 1, 1, 2, 3).
int lineWidth(int grubLinii);
int dottedWidth(int width);

// The indices [first, last) of the samples whose time lies in [from, to].
struct Range {
  int first = 0;
  int last = 0;
};
Range visibleRange(const ChartData& data, double from, double to);

// The values under the cursor at `key` among the visible samples: a is the
// last sample at or before it, b the first at or after it. With `linear`
// and a later b the values are interpolated, else a's are taken. Without a
// sample a every value is 0 and `sample` is empty.
struct Readout {
  std::optional<int> sample;
  std::array<double, kSeriesCount> values{};
};
Readout readAt(const ChartData& data, Range visible, double key, bool linear);

// The readout's texts: temperatures, humidity and set values "%3.0f", the
// cycle times "hh:nn", the cycle number "%2.0f".
QString valueText(double v);
QString cycleTimeText(double msOfDay);
QString cycleNumberText(double v);

// The step names of a controller's type text in capitals ("TYP: PVX5300",
// "TYP: PFB862", "TDZ6000", ...); no value for a type without step names.
// The thawing chamber takes the station's six step labels.
std::optional<QStringList> stepNamesOfType(const QString& typeUpper, const QStringList& tdzLabels);
// The types whose readout shows " Faza" with the phase name (the thawing
// chamber draws step lines but has no phase field).
bool showsPhaseName(const QString& typeUpper);

// The name of a phase, or its number when the list does not reach it.
QString stepLabel(const QStringList& names, int phase);

// A vertical line where the phase changes, with its label in one of six rows
// under the top of the plot (rows run 0..5 and start again so neighbouring
// labels do not overlap).
struct StepLine {
  double key = 0;
  int phase = 0;
  QString label;  // " " + the step's name
  int row = 0;
};
constexpr int kLabelRows = 6;
std::vector<StepLine> stepLines(const ChartData& data, Range visible, const QStringList& names);

}  // namespace processes::chart
