#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

namespace controllers::shots {

// Shows the controller list, the settings window with its on-line panel and
// the device chooser over the session's database (two controllers added
// when it has none) and hands each to `shoot` with a name for its picture.
void pictureControllerWindows(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

}  // namespace controllers::shots
