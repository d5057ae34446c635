#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

// Pictures of the process list for the screenshot tool.
namespace processes::shots {

// Processes of a smoking chamber (and of another one) added to the
// session's database: the list with its filter on and the smoking
// process's samples, the filter window, the notes of a process. The filter
// is switched off again afterwards.
void pictureProcessList(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

}  // namespace processes::shots
