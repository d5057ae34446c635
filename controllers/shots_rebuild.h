#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

namespace controllers::shots {

// "Przebudowa bazy" at the end of its check of a copy of the session's
// database in which the samples lost an index (one table rebuilt).
void pictureRebuildWindow(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

}  // namespace controllers::shots
