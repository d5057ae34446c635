#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

// Pictures of the table printout for the screenshot tool: the range dialog
// with each of its choices, and the first page of the printout.
namespace processes::shots {

// A made-up smoking run still going (no end) added to the session's
// database; the range dialog over it with the whole process chosen and with
// a stretch (which ends at its last sample); then the table printout of that process printed to a
// PDF in `folder` and its first page rendered to "tabela-wydruk.png" there.
// `shoot` takes each window with a name for its picture; the printout's
// PNG path is returned, empty when printing or rendering failed.
QString pictureTablePrintout(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot,
                             const QString& folder);

}  // namespace processes::shots
