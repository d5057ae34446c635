/*
 * Turns the stored samples of a process into the chart's parallel series and derives what the
 * chart needs from them without drawing. loadSamples reads each dataset row into one key on the
 * time axis plus one value per series, then reorders the samples by key when the stored order is
 * not ascending. visibleRange narrows the sorted keys to the shown window, and readAt and
 * stepLines work only inside that Range, so they rely on the ascending order. The text helpers
 * format readout values, and stepNamesOfType and stepLabel supply the names that stepLines
 * attaches.
 */
#include "processes/chartseries.h"

#include <algorithm>
#include <cmath>

#include "link/controllertypes.h"
#include "store/engine/dataset.h"

namespace processes::chart {

namespace {
// 1970-01-01 counted from the controllers' epoch 1899-12-30.
constexpr std::int64_t kUnixEpochMs = 25'569LL * DateTime::kMsPerDay;
}  // namespace

// Indexed by Series, so the order of the names must follow the enum; the static array is built
// once, on the first call.
const std::array<QString, kSeriesCount>& seriesFields() {
  static const std::array<QString, kSeriesCount> fields{
      QStringLiteral("TempKomory"),    QStringLiteral("TempBatonu"),    QStringLiteral("Wilgotn"),
      QStringLiteral("ZadTempKomory"), QStringLiteral("ZadTempBatonu"), QStringLiteral("ZadWilgotn"),
      QStringLiteral("CzasCyklu"),     QStringLiteral("ZadCzasCyklu"),  QStringLiteral("NrCyklu"),
      QStringLiteral("NrFazy"),        QStringLiteral("Temp_SmokeInt")};
  return fields;
}

// Example: a time one day after 1970-01-01 00:00 has ms equal to kUnixEpochMs plus 86,400,000,
// which gives the key 86400.0. Milliseconds become fractions of a second.
double timeKey(DateTime t) { return static_cast<double>(t.ms() - kUnixEpochMs) / 1000.0; }

// Inverse of timeKey; rounding to whole milliseconds removes the floating-point error of the
// division, so a key made by timeKey maps back to the same millisecond.
DateTime keyTime(double key) { return DateTime::fromMs(std::llround(key * 1000.0) + kUnixEpochMs); }

// Every sample is added to x and to each y[s] at once, so all vectors keep the same length and
// readAt and stepLines can index y by a position in x.
void ChartData::append(double key, const std::array<double, kSeriesCount>& values) {
  x.push_back(key);
  for (int s = 0; s < kSeriesCount; ++s) y[s].push_back(values[s]);
}

void ChartData::clear() {
  x.clear();
  for (auto& v : y) v.clear();
}

ChartData loadSamples(store::Dataset& samples) {
  ChartData data;
  const auto& fields = seriesFields();
  for (samples.first(); !samples.eof(); samples.next()) {
    const store::Record r = samples.current();
    const auto t = r.asDateTime(QStringLiteral("DataGodz"));
    if (!t) continue;  // a sample without a time has no place on the axis
    std::array<double, kSeriesCount> v{};
    for (int s = 0; s < kSeriesCount; ++s) {
      // Cycle times are kept as milliseconds, with 0 when absent. The smoke temperature is read
      // from an integer field in tenths, so 235 becomes 23.5.
      if (s == CzasCyklu || s == ZadCzasCyklu)
        v[s] = static_cast<double>(r.asTimeMs(fields[s]).value_or(0));
      else if (s == TempSmoke)
        v[s] = r.asInt(QStringLiteral("Temp_Smoke")) * 0.1;
      else
        v[s] = r.asDouble(fields[s]);
    }
    data.append(timeKey(*t), v);
  }
  // The samples come in the order they were stored; a clock set back on
  // the controller stores them out of time order, and the axis and the
  // readout's search need them ascending.
  if (std::is_sorted(data.x.begin(), data.x.end())) return data;
  // Indices are sorted rather than the data itself, so each key keeps all its series values;
  // stable_sort keeps samples with equal keys in their stored order.
  std::vector<int> order(data.x.size());
  for (int i = 0; i < data.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return data.x[a] < data.x[b]; });
  ChartData sorted;
  // Rebuilding through append keeps x and every y aligned in the sorted copy.
  for (int i : order) {
    std::array<double, kSeriesCount> v{};
    for (int s = 0; s < kSeriesCount; ++s) v[s] = data.y[s][i];
    sorted.append(data.x[i], v);
  }
  return sorted;
}

// Example: 0 or a negative width gives 1, and 7 gives 5.
int lineWidth(int grubLinii) { return std::clamp(grubLinii, 1, 5); }

int dottedWidth(int width) { return std::max(1, width > 2 ? width - 2 : width - 1); }

// lower_bound finds the first key not before `from`, and upper_bound, searching from there, finds
// the first key after `to`, so both ends are inclusive. When from > to or no key lies in the
// window, first equals last and the range is empty.
Range visibleRange(const ChartData& data, double from, double to) {
  const auto first = std::lower_bound(data.x.begin(), data.x.end(), from);
  const auto last = std::upper_bound(first, data.x.end(), to);
  return {static_cast<int>(first - data.x.begin()), static_cast<int>(last - data.x.begin())};
}

Readout readAt(const ChartData& data, Range visible, double key, bool linear) {
  Readout out;
  // An empty range leaves every value 0 and no sample.
  if (visible.first >= visible.last) return out;
  const auto begin = data.x.begin() + visible.first, end = data.x.begin() + visible.last;
  const auto after = std::upper_bound(begin, end, key);  // first later than key
  // A key before the first visible sample has no sample a.
  if (after == begin) return out;
  const int a = static_cast<int>(after - data.x.begin()) - 1;
  out.sample = a;
  // b is a itself when a lies exactly at the key.
  const int b = data.x[a] == key ? a : (after == end ? -1 : a + 1);
  // Interpolation needs a distinct b with a greater key, so the division never divides by zero; b
  // is -1 when a is the last visible sample. Example: a at key 100 holds 20, b at key 110 holds
  // 30, and the key 104 gives 20 + 4 * 10 / 10 = 24.
  const bool interpolate = linear && b > a && data.x[b] > data.x[a];
  for (int s = 0; s < kSeriesCount; ++s) {
    const double va = data.y[s][a];
    out.values[s] = interpolate ? va + (key - data.x[a]) * (data.y[s][b] - va) / (data.x[b] - data.x[a]) : va;
  }
  return out;
}

// Rounds to a whole number padded to three characters: 7.6 gives "  8".
QString valueText(double v) { return QString::asprintf("%3.0f", v); }

// Example: 5,430,000 ms is 90.5 minutes, floored to 90, which gives "01:30"; the hours wrap at 24.
QString cycleTimeText(double msOfDay) {
  const auto minutes = static_cast<std::int64_t>(std::floor(msOfDay / 60'000.0));
  return QStringLiteral("%1:%2")
      .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString cycleNumberText(double v) { return QString::asprintf("%2.0f", v); }

// Matches the capitalised "TYP: " plus the model name, but asks for the step names with the
// lower-case text. The TDZ type is matched against its constant in capitals and takes the
// station's labels. Any other text gives no value.
std::optional<QStringList> stepNamesOfType(const QString& typeUpper, const QStringList& tdzLabels) {
  for (const char* model : {"PVX5300", "PVX6741", "PV900KOR"})
    if (typeUpper == QStringLiteral("TYP: ") + QLatin1String(model))
      return kwzlink::StepNameList(QStringLiteral("typ: ") + QString::fromLatin1(model).toLower());
  if (typeUpper == QLatin1String("TYP: PFB862")) return kwzlink::Pfb862StepNames();
  if (typeUpper == kwzlink::kTdzTypeText.toUpper()) return kwzlink::TdzStepNameList(tdzLabels);
  return std::nullopt;
}

// The same four models that stepNamesOfType names; the TDZ type is not among them.
bool showsPhaseName(const QString& typeUpper) {
  return typeUpper == QLatin1String("TYP: PVX6741") || typeUpper == QLatin1String("TYP: PVX5300") ||
         typeUpper == QLatin1String("TYP: PV900KOR") || typeUpper == QLatin1String("TYP: PFB862");
}

// Example: with six names, phase 7 gives "7"; negative phases also give their number.
QString stepLabel(const QStringList& names, int phase) {
  return phase >= 0 && phase < names.size() ? names[phase] : QString::number(phase);
}

std::vector<StepLine> stepLines(const ChartData& data, Range visible, const QStringList& names) {
  std::vector<StepLine> lines;
  // previous starts at 0, so a range that begins in phase 0 gets no line at its start, while one
  // that begins in any other phase gets a line at its first visible sample.
  int previous = 0;
  for (int i = visible.first; i < visible.last; ++i) {
    // The phase is stored as a double and rounded to the nearest integer before it is compared.
    const int phase = static_cast<int>(std::lround(data.y[NrFazy][i]));
    if (phase == previous) continue;
    // The row follows the count of lines: the seventh line goes back to row 0.
    const int row = static_cast<int>(lines.size()) % kLabelRows;
    lines.push_back({data.x[i], phase, QStringLiteral(" ") + stepLabel(names, phase), row});
    previous = phase;
  }
  return lines;
}

}  // namespace processes::chart
