#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

// Pictures of the controller windows for the screenshot tool.
namespace controllers::shots {

// The registration verification window: its first page (closed and with the
// controller list open), a run in the middle and its end, over dump files
// of two simulated controllers (added to the table when it has fewer) and
// one of a controller the table does not hold, written to the session's
// start-up directory with names of today.
void pictureVerificationWindow(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

}  // namespace controllers::shots
