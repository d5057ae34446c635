#pragma once

namespace shell {
class WindowRegistry;
struct Session;
}  // namespace shell

// How the process windows join the main window (called once, from
// app/windows.cpp). Each is defined next to its window.
namespace processes {

class TFrm_procesy;

// What the process list opens: the chart with its settings and printout,
// the chart settings, the table printout and the short list.
void connectProcessList(TFrm_procesy& list, shell::Session& session);

// "Procesy": the process list with its filter and notes.
void registerProcessList(shell::WindowRegistry& windows, shell::Session& session);

// "Produkty" and "Nazwy procesów technologicznych": the process names window.
void registerProcessNames(shell::WindowRegistry& windows, shell::Session& session);

}  // namespace processes
