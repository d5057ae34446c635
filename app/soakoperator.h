#pragma once

// The stand-in operator of the station soak (tests/soak/station_soak_test):
// what a person at the plant PC does now and then and nobody does by hand
// for a week. Enabled only by KWZ_SOAK_OPERATOR=<seed>[:<session>]; without
// it wkwz runs as ever.
//
// It answers every box and question at once (Yes), appending each text
// shown to "soak-operator.log" in the start-up folder, so the soak reports
// what the station said; and between pauses it acts through the window
// registry, the main window's buttons and the windows' own methods, as the
// window tests do: the monitor closed and opened again, "Transmisja" of a
// controller while the monitor reads (sometimes "Przerwij" during it), the
// connection test of the controller list on a line the monitor is using
// (sometimes its "Anuluj"), and notes saved on a process that is still
// running. Every action is logged on a line of its own.
//
// KWZ_SOAK_OPERATOR_PAUSE=<min>-<max> seconds between actions (8-20).
#include <QObject>
#include <QString>
#include <memory>

class Dialogs;
class QWidget;

namespace shell {
class WindowRegistry;
struct Session;
}  // namespace shell

namespace app {

class SoakOperator final : public QObject {
 public:
  // Null unless KWZ_SOAK_OPERATOR is set.
  static std::unique_ptr<SoakOperator> fromEnvironment();
  ~SoakOperator() override;

  // Install before the start-up, so that its boxes are answered too.
  Dialogs* dialogs();
  // Begins acting once the main window is up.
  void start(shell::WindowRegistry& windows, shell::Session& session, QWidget* mainWindow);

 private:
  struct State;
  SoakOperator(unsigned seed, int session, QString logFile);
  std::unique_ptr<State> s_;
};

}  // namespace app
