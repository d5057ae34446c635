#pragma once

#include <QString>

namespace store {
class TDataModule1;
}

namespace cli {

// Puts the chart settings table on the row a printout takes its templates
// and chart settings from: the one named by --settings (`named`, when
// given), else the one the station chose last (its "setpro.dat" in the
// station folder, the working directory as for "syscnf.dat"), else the
// first. Empty, or why the named row cannot be used.
QString positionChartSettings(store::TDataModule1& dm, const QString& named, bool givenByName);

}  // namespace cli
