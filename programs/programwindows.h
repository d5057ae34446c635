#pragma once

namespace shell {
class WindowRegistry;
struct Session;
}  // namespace shell

// How the program windows join the main window (called once, from
// app/windows.cpp).
namespace programs {

// "Transmisja programów" (the program management and transfer window, with
// the program editor and the comparison window it opens).
void registerProgramsWindow(shell::WindowRegistry& windows, shell::Session& session);

}  // namespace programs
