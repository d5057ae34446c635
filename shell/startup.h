#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/stationsettings.h"
#include "store/tableutil/checktables.h"

class QWidget;

namespace store {
class TDataModule1;
class TDataModule2;
struct DataModuleOptions;
}  // namespace store

namespace shell {

struct Session;
class WindowRegistry;
class TFormOknoStartowe;

// The main program's start, from the start window to the shown main window,
// and the end of its run. The single instance is settled before (app/main).
//
// The station flag in "setpro.dat" is written as "not closed properly" as
// soon as the files are read, so it stays so on disk for the whole run: a
// killed run is seen at the next start. Only the main window's close (or a
// cancelled login, which ends cleanly) writes it as closed properly.
class Startup {
 public:
  // The parts of the start that belong to other windows or to the
  // operating system; tests replace them.
  struct Seams {
    // The login dialog: the level, 0 when cancelled, -1 when the users
    // table could not be searched. Not set: nobody can log in (-1).
    std::function<int(Session&)> login;
    // The database check after a bad end, on the data directory this
    // start will open. Not set: the check without a window
    // (store::tableutil::checkTables).
    std::function<store::tableutil::CheckReport(Session&, const QString& dataDirectory)> verifyDatabase;
    // Not set: the data module itself.
    std::function<std::unique_ptr<store::TDataModule1>(store::DataModuleOptions)> makeDataModule;
    // The main window, created with the other long-lived windows, shown
    // after the login (TMainForm::showForLevel). Not set: no window.
    std::function<QWidget*(Session&, WindowRegistry&)> makeMainWindow;
    std::function<void(QWidget*)> showMainWindow;
    // The later windows join the main window here (app/windows.cpp).
    std::function<void(WindowRegistry&, Session&)> registerWindows;
    // The program parameters' start-up part (the start-up backup).
    std::function<void(Session&, QWidget* owner)> startupBackup;
    // Stops the link's workers; they may be inside a transaction on the
    // ports and the database. Not set: the link's shutdown, bounded.
    std::function<void()> stopWorkers;
  };

  struct Options {
    QString directory;  // the start-up directory; empty: the current one
    QStringList arguments;
    QString aliasFile;       // empty: the user's alias registry
    QString program;         // started by the autostart entry; empty: this executable
    QString autostartEntry;  // empty: the user's autostart directory
  };

  enum class Outcome {
    Run,          // the main window is shown: run the event loop
    Cancelled,    // login cancelled: ended cleanly, flag written as closed properly
    LoginFailed,  // the users table could not be searched: the flag stays "not closed properly"
    Failed,       // the data could not be opened (already told)
  };
  static int exitCode(Outcome outcome);

  static QString verificationQuestion();

  Startup(Session& session, WindowRegistry& windows, Options options, Seams seams);
  ~Startup();
  Startup(const Startup&) = delete;
  Startup& operator=(const Startup&) = delete;

  Outcome run();
  QWidget* mainWindow() const { return mainWindow_.get(); }

  // The end of the run: workers stopped first, then the windows, then the
  // data modules (the tables they use go last). Also done on destruction.
  void finish();

 private:
  void showStartWindow();
  void closeStartWindow();
  void readStationFiles();
  void offerVerification();
  void logVerification();
  void markRunning();
  bool createModulesAndWindows();
  Outcome logIn();
  void applyAutostart();
  bool saveState();

  Session& session_;
  WindowRegistry& windows_;
  Options options_;
  Seams seams_;
  StationSettings settings_;  // until the data module takes them over
  bool lastRunClosedProperly_ = false;
  QPointer<TFormOknoStartowe> startWindow_;
  bool overrideCursor_ = false;
  std::unique_ptr<store::TDataModule1> dataModule_;
  std::unique_ptr<store::TDataModule2> dataModule2_;
  std::unique_ptr<QWidget> mainWindow_;
  bool finished_ = false;
  // What the check after a bad end found, for the event log once the data
  // module is open (-1: no check).
  int verificationStatus_ = -1;
};

// After `delayMs` (time for the window to be shown and painted), saves a
// picture as PNG into `file`: of the modal window open then (the monitor
// over the main window), else of `window`, whole. Then closes the modal
// windows by Esc, each when it lets itself be closed, and `window` the
// normal way; `done` learns whether the picture was saved.
void scheduleScreenshot(QWidget* window, const QString& file, int delayMs,
                        std::function<void(bool saved, const QString& error)> done);

}  // namespace shell
