#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

namespace processes::shots {

// Shows the page chooser and each page of the process names window over the
// session's database (a few names and register rows added when it has none)
// and hands each to `shoot` with a name for its picture.
void pictureNamesWindows(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

}  // namespace processes::shots
