#pragma once

#include <QString>
#include <functional>
#include <map>

class QWidget;

namespace shell {

// The windows the main window opens but does not own: each subsystem
// registers its opener here (app/windows.cpp is the one place), and the main
// window's buttons and menu items stay visibly disabled until their window
// is registered.
enum class Window {
  Controllers,     // "Lista Sterowników"
  Monitor,         // "Monitor"
  Reading,         // "Transmisja": registration reading
  Processes,       // "Procesy"
  ProcessNames,    // "Produkty", "Nazwy procesów technologicznych"
  Programs,        // "Transmisja programów"
  Setup,           // "Setup"
  Clock,           // "Ustawienie daty i czasu sterownika"
  BufferClearing,  // "Kasowanie bufora rejestracji w sterownikach"
  Verification,    // "Weryfikacja rejestracji"
  Rebuild,         // "Przebudowa bazy"
  Archive,         // "Archiwum": the archive period chooser
};

class WindowRegistry {
 public:
  // Opens the window over `owner`; modal windows return when closed. The
  // int argument is what the opener was asked for (a page, a list), 0 if
  // nothing.
  using Opener = std::function<void(QWidget* owner, int argument)>;
  // For windows that can already be showing (the monitor): true while up.
  using Showing = std::function<bool()>;

  void add(Window window, Opener open, Showing showing = {});
  bool available(Window window) const;
  // False when nothing is registered for the window.
  bool open(Window window, QWidget* owner, int argument = 0) const;
  bool showing(Window window) const;

 private:
  struct Entry {
    Opener open;
    Showing showing;
  };
  std::map<Window, Entry> entries_;
};

}  // namespace shell
