#pragma once

#include <QString>
#include <optional>

namespace store {
class TDataModule1;
}

namespace cli {

class Options;

// What the printouts of one process (kwz print table, kwz print chart) are
// printed from.

// --process LP and --pdf PLIK, both required: the process number, or the
// reason (for exit status 2) in `error`.
std::optional<int> printedProcessOption(Options& opt, QString* error);

// Puts the process table on process `lp` and the chart settings table on
// the row the printout takes its templates and chart settings from: the one
// named by --settings, else the one the station chose last (its
// "setpro.dat" in the station folder, the working directory as for
// "syscnf.dat"), else the first. Empty, or why the printout cannot be made.
QString positionPrintSource(store::TDataModule1& dm, int lp, const Options& opt);

}  // namespace cli
