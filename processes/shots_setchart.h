#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

// Pictures of the chart settings window and of the chart printout for the
// screenshot tool.
namespace processes::shots {

// Every page of the chart settings window over the session's settings rows.
void pictureChartSettings(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

// The first page of the chart printout of the process under the process
// list's cursor (an hour of made-up samples when it has none), printed to
// a PDF and rendered by pdftoppm into `pngFile`. False when either step
// failed.
bool pictureChartPrintout(shell::Session& session, const QString& pngFile);

}  // namespace processes::shots
