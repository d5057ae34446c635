#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

// Pictures of the monitor and its detail view for the screenshot tool.
namespace controllers::shots {

// The monitor over simulated chambers added to the session's controller
// table (those already there are simulated too, as idle controllers; one
// more is on a port nothing answers): the page with chambers running, the
// detail view of a smoking chamber and of the older model, and a download
// the monitor started by itself, held while its box and the detail view's
// gauge are pictured.
void pictureMonitor(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

}  // namespace controllers::shots
