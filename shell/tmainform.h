#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "shell/backuprun.h"
#include "shell/tform_archiw_wybierz.h"
#include "shell/windowregistry.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace shell {

struct Session;
class TFrmDiags;

// The main window of wkwz: six large buttons, all an operator sees, and a
// menu bar that only administrators get. It owns the housekeeping timer
// (automatic monitor, the daily backup, the end of the desktop session) and
// writes the station files when it closes.
//
// Controls by objectName: buttons sb_Procesy, sb_odczyt, sb_monitor,
// SB_Dopisz_Naz_Pro, sb_Archiwum, sb_Koniec with their labels L_procesy,
// L_odczyt, L_monitor, L_nazwy, L_Archiwum, L_koniec; the timer
// TimerMainWolny. Menus: menu_Plik, menu_Sterowniki, menu_Programy (hidden),
// menu_Pomoc. Menu items (QAction):
//   act_Diagnostyka        "Diagnostyka" (only with "/diags")
//   act_Weryfikacja        "Weryfikacja rejestracji"
//   act_Przebudowa         "Przebudowa bazy"
//   act_Uzytkownicy        "Lista użytkowników"
//   act_Parametry          "Parametry programu"
//   act_Koniec             "Koniec"
//   act_Sterowniki         "Lista Sterowników"
//   act_TransmisjaProgramow "Transmisja programów" (its group is hidden)
//   act_Setup              "Setup"
//   act_Zegar              "Ustawienie daty i czasu sterownika"
//   act_KasowanieBufora    "Kasowanie bufora rejestracji w sterownikach"
//   act_NazwyProcesow      "Nazwy procesów technologicznych" (hidden)
//   act_Pomoc              "Pomoc" (hidden: no help file is installed)
//   act_OProgramie         "o programie ..."
class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kTimerIntervalMs = 5000;
  static constexpr int kAdministratorExtraHeight = 30;
  // How long the close waits for a worker still talking to a controller.
  static constexpr int kWorkerShutdownMs = 5000;
  static constexpr int kEventAdministratorShown = 1000;
  static constexpr int kEventBackupMade = 5010;
  static constexpr int kEventBackupFailed = 5011;

  TMainForm(Session& session, WindowRegistry& windows, QWidget* parent = nullptr);
  ~TMainForm() override;

  // After the login: the menu bar for administrators (level above 50), none
  // for the others; starts the housekeeping timer.
  void showForLevel();
  // A second start of the program asks the running one to come forward.
  void bringToFront();
  // Enables the buttons and items whose windows are registered now.
  void refreshAvailability();

  // A backup copy that nobody waits for (the daily one, the start-up one of
  // a station started by the desktop session): it runs in the background
  // while the monitor goes on, with the running flag held until it ends; a
  // failure is logged and told without waiting for a click. False when a
  // copy is under way already. `modeDuring` replaces the backup mode for
  // the duration (the daily copy's 0); -1 leaves it.
  bool backupInBackground(const BackupOrder& order, int modeDuring = -1);

  // The housekeeping tick, every 5 s.
  void TimerMainWolnyTimer();
  QTimer* timer() const { return timer_; }

  // True while a window opened by "Procesy", "Transmisja", "Produkty" or
  // "Archiwum" is up: the timer then does not open the monitor.
  bool busy() const { return busy_ > 0; }

  // The buttons.
  void processesClicked();
  void readingClicked();
  void monitorClicked();
  void productsClicked();
  void archiveClicked();
  // "Archiwum": the period chooser, then the chosen period opened.
  void archivePeriod();
  // Opens an archived period (or the current one) in place of the working
  // database; false, with the working database open again, when it cannot
  // be opened.
  bool openPeriod(const TForm_Archiw_wybierz::Period& period);
  // The text of the archived period shown, empty in the current one.
  const QString& periodShown() const { return period_; }
  // Joins "Archiwum" to the period chooser of the main window it is
  // opened over.
  static void registerArchivePeriod(WindowRegistry& windows);

  // The menu. Every item of the administrators' menu checks the level here,
  // whatever reached it; a refused one shows the refusal and does nothing.
  // Returns the window shown, or null.
  TFrmDiags* diagnostics();
  void verification();
  void rebuildDatabase();
  void userList();
  void programParameters();
  void controllerList();
  void programTransmission();
  void setup();
  void controllerClock();
  void bufferClearing();
  void about();

  // Pages of the process names window offered by "Produkty".
  enum NamesPage { ByProductId = 0, ByProgramNumber = 1, AdditionalRecords = 2 };
  static QStringList namesPageTexts();

  // Replaceable for tests: the choice of "Produkty" (a page, or nothing
  // when cancelled) and the other shell windows this one calls.
  std::function<std::optional<int>(QWidget* owner)> chooseNamesPage;
  // Starts a copy in the background and calls `ended` once it is over.
  std::function<void(const BackupOrder& order, std::function<void(bool ok)> ended)> startBackup;
  std::function<void(Session&, QWidget*)> showUserList;
  std::function<void(Session&, QWidget*)> showParameters;
  // The period chosen in the archive directory given, or nothing.
  std::function<std::optional<TForm_Archiw_wybierz::Period>(QWidget* owner, const QString& archiveDir)> choosePeriod;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void buildButtons();
  void buildMenu();
  void applyStartupSettings();
  void positionChartSettings();
  void dailyBackup();
  void timerError();
  void backupEnded(bool ok);
  // At closing: a copy still under way is ended (its program killed, its
  // folder copy let finish) and the backup mode put back before the
  // station files are written.
  void endBackup();
  // As the button, but a failure goes to the caller (the tick reports it).
  void openMonitor();
  // The desktop session ends: the window up over this one, else this one.
  void closeForSessionEnd();
  void applySerialOptions();
  bool administrator() const;
  // Runs a button's or item's action; a failure is shown, never thrown
  // back into the event loop.
  void guarded(const std::function<void()>& action);
  // Opens a registered window with the busy mark held.
  void openBusy(Window window, int argument = 0);
  // Closes the database around `action`, reopening it also after a failure.
  void withDatabaseClosed(const std::function<void()>& action);
  void writeStationFiles();
  // What the main window hides while an archived period is shown.
  void showPeriod(const QString& text);

  QToolButton* addButton(int column, const QString& buttonName, const QString& labelName, const QString& caption,
                         const QString& hint, int icon, void (TMainForm::*slot)());
  QAction* addAction(QMenu* menu, const QString& name, const QString& text, void (TMainForm::*slot)());

  Session& session_;
  WindowRegistry& windows_;
  QTimer* timer_ = nullptr;
  int busy_ = 0;
  bool inTick_ = false;
  std::unique_ptr<BackupRun> backup_;
  std::optional<int> modeAfterBackup_;  // while a copy runs
  bool closed_ = false;
  int baseHeight_ = 0;
  QString period_;
  QLabel* periodPanel_ = nullptr;
  QAction* actParametry_ = nullptr;

  QToolButton *sb_Procesy_ = nullptr, *sb_odczyt_ = nullptr, *sb_monitor_ = nullptr, *SB_Dopisz_Naz_Pro_ = nullptr,
              *sb_Archiwum_ = nullptr, *sb_Koniec_ = nullptr;
  QMenu *menuPlik_ = nullptr, *menuSterowniki_ = nullptr, *menuProgramy_ = nullptr, *menuPomoc_ = nullptr;
  QAction *actDiagnostyka_ = nullptr, *actWeryfikacja_ = nullptr, *actPrzebudowa_ = nullptr, *actSterowniki_ = nullptr,
          *actTransmisjaProgramow_ = nullptr, *actSetup_ = nullptr, *actZegar_ = nullptr,
          *actKasowanieBufora_ = nullptr, *actNazwyProcesow_ = nullptr;
};

}  // namespace shell
