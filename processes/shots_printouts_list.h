#pragma once

#include <QString>
#include <QStringList>

namespace shell {
struct Session;
}

// Pictures of the list printouts for the screenshot tool.
namespace processes::shots {

// The short process list (the process table as the list leaves it) and the
// name list by product ID, each made as "Do PDF" makes it into `folder`,
// and their first pages rendered to "lista-procesow-wydruk.png" and
// "nazwy-procesow-wydruk.png" there. The PNG paths written.
QStringList pictureListPrintouts(shell::Session& session, const QString& folder);

}  // namespace processes::shots
