#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

// Pictures of the process chart for the screenshot tool, over processes the
// monitor's pictures downloaded from the simulated plant.
namespace processes::shots {

// The plant's chart settings row (header and footer templates, markers,
// ten-minute time labels), added once so the chart, its settings window and
// its printout are pictured as a plant keeps them.
void addPlantChartSettings(shell::Session& session);

// The chart of the smoking chamber's process with the crosshair readout in
// its middle ("wykres-wedzenie") and the thawing chamber's chart with its
// smoke temperature ("wykres-tdz-dym"). The smoking process stays current in
// the process list for the printout's picture. A chamber without a
// downloaded process is left out.
void pictureCharts(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

}  // namespace processes::shots
