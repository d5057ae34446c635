#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

// Pictures of the cycle-condition windows for the screenshot tool.
namespace programs::shots {

// Over a smoking chamber's simulated controller: the editor on a cooked-ham
// set (its smoking cycle shown), the management window's conditions page
// with the set bound to the chamber, and the comparison after the set was
// changed at the chamber.
void pictureConditionWindows(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

}  // namespace programs::shots
