#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The sample grid's columns for each controller type: which are shown, how
// wide, under what title. The process list's lower grid and the CSV export
// of samples both take their columns from here, so a file matches the grid.
namespace store {

struct SampleColumn {
  QString field;  // the sample table's field (stored or calculated)
  bool visible = true;
  int width = 0;  // pixels; 0 keeps the column out of sight
  QString title;
  // A column the user sees: visible and given some width.
  bool shown() const { return visible && width > 0; }
};

constexpr int kSampleColumnCount = 13;
constexpr int kSampleColumnTypes = 12;
using SampleColumns = std::array<SampleColumn, kSampleColumnCount>;

// The row of a type index (0-11). Any other index, as for a controller whose
// type is not known, takes type 1's row. `smokeLabel` is the station's title
// of the smoke-temperature column (type 11 shows it).
SampleColumns sampleColumns(int typeIndex, const QString& smokeLabel = QStringLiteral("Temp. dymu"));
// The same by the controller's type text ("TYP: pvx372"), compared ignoring
// case.
SampleColumns sampleColumnsOfType(const QString& typeText, const QString& smokeLabel = QStringLiteral("Temp. dymu"));

// The sample fields in grid order.
QStringList sampleColumnFields();

// The titles of the process list's first seven columns (Lp, start, product
// ID, process name, program, controller, end), as the grid and the CSV
// export of the list show them.
QStringList processListTitles();

// Values the grid does not show: "-300" (what the controller records for an
// absent sensor) in any column, and a humidity of "0" (no humidity
// measured). `plainText` is the value's text without display format.
bool sampleValueHidden(const QString& field, const QString& plainText);

}  // namespace store
