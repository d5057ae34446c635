#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
class WindowRegistry;
}  // namespace shell

namespace archiver::shots {

// The archiver's window (every page of its settings and a run under way)
// with settings of its own beside the station's, then two archives made of
// the station's database: the period chooser listing them and the main
// window over one of them. Each state goes to `shoot` with its name.
void pictureArchiver(shell::Session& session, shell::WindowRegistry& windows,
                     const std::function<void(QWidget*, QString)>& shoot);

}  // namespace archiver::shots
