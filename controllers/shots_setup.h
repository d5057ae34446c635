#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

namespace controllers::shots {

// The controller maintenance windows over a simulated smoking chamber: the
// setup editor after a read, the value dialog of each kind, the comparison,
// the clock dialog and the progress of a buffer clearing, each handed to
// `shoot` with a name for its picture.
void pictureMaintenanceWindows(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

}  // namespace controllers::shots
