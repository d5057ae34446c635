#pragma once

namespace shell {
class WindowRegistry;
struct Session;
}  // namespace shell

// How the controller windows join the main window (called once, from
// app/windows.cpp). Each is defined next to its windows.
namespace controllers {

// "Lista Sterowników" (the controller list with its settings window).
void registerControllerList(shell::WindowRegistry& windows, shell::Session& session);

// "Transmisja" (the registration reading window).
void registerReadingWindow(shell::WindowRegistry& windows, shell::Session& session);

// "Monitor" (the live monitor with its detail view).
void registerMonitor(shell::WindowRegistry& windows, shell::Session& session);

// "Przebudowa bazy" (the check and rebuild of the database's tables).
void registerRebuildWindow(shell::WindowRegistry& windows, shell::Session& session);

// "Setup", "Ustawienie daty i czasu sterownika" and "Kasowanie bufora
// rejestracji w sterownikach" (each after the device chooser).
void registerMaintenanceWindows(shell::WindowRegistry& windows, shell::Session& session);

// "Weryfikacja rejestracji" (dump files imported again over a time range).
void registerVerificationWindow(shell::WindowRegistry& windows, shell::Session& session);

}  // namespace controllers
