#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

// Pictures of the controller windows for the screenshot tool.
namespace controllers::shots {

// The registration reading window in the middle of a download from a
// simulated controller (the first of the session's controller table, or one
// added when the table has none): gauge and phase label showing.
void pictureReadingWindow(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

}  // namespace controllers::shots
