#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell {
struct Session;
}

namespace programs {
class TForm_Programy_Kojarz;
}

// Pictures of the program windows for the screenshot tool.
namespace programs::shots {

// Over a smoking chamber's simulated controller (added to the session's
// controller table): the editor with a smoking program, its step-name list
// open, the management window with the programs assigned to slots, the
// window in the middle of a send, and the comparison that found a program
// changed in the controller and a slot the PC has no program for.
void pictureProgramWindows(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot);

// Pumps events until the window's transfer has ended (a minute at most).
void waitIdle(TForm_Programy_Kojarz& window);

}  // namespace programs::shots
