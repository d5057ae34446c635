// wkwz: the main program. One running instance per user; the start-up
// sequence, the main window's event loop, and the end of the run with the
// workers stopped before the data goes.
#include <QApplication>
#include <QTextStream>

#include "app/soakoperator.h"
#include "controllers/tfrmtutil.h"
#include "common/dialogs.h"
#include "platform/singleinstance.h"
#include "shell/messageboxdialogs.h"
#include "shell/session.h"
#include "shell/sessionend.h"
#include "shell/shellwindows.h"
#include "shell/startup.h"
#include "shell/tmainform.h"
#include "shell/windowregistry.h"

namespace app {
void registerWindows(shell::WindowRegistry& windows, shell::Session& session);
}

namespace {

// KWZ_SCREENSHOT=<file.png>: a picture of what is shown (the main window, or
// the monitor over it) KWZ_SCREENSHOT_DELAY ms after the main window came
// up, then the program closes the normal way (runs without a screen, demos).
constexpr int kScreenshotDelayMs = 1500;
constexpr int kMaxScreenshotDelayMs = 10 * 60 * 1000;

int screenshotDelayMs() {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue("KWZ_SCREENSHOT_DELAY", &ok);
  if (!ok || ms < 0 || ms > kMaxScreenshotDelayMs) return kScreenshotDelayMs;
  return ms;
}

void toFront(QWidget* mainWindow) {
  if (auto* form = qobject_cast<shell::TMainForm*>(mainWindow); form && form->isVisible()) {
    form->bringToFront();
  } else if (QWidget* modal = QApplication::activeModalWidget()) {
    // Still starting: the login or a question is up.
    modal->showNormal();
    modal->raise();
    modal->activateWindow();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationVersion(QStringLiteral("1.18"));
  // The start-up shows and closes windows (the start window, the login)
  // before the main window exists; the run ends with the main window.
  QApplication::setQuitOnLastWindowClosed(false);

  platform::SingleInstance instance;
  switch (instance.start()) {
    case platform::SingleInstance::Role::Second:
      return 0;
    case platform::SingleInstance::Role::Failed:
      // Better two instances than none: the station must be watched.
      qWarning("Kontrola jednej instancji niedostępna: %s", qUtf8Printable(instance.error()));
      break;
    case platform::SingleInstance::Role::First:
      break;
  }

  shell::MessageBoxDialogs dialogs;
  // KWZ_SOAK_OPERATOR: the station soak's stand-in answers the boxes and acts.
  const std::unique_ptr<app::SoakOperator> soakOperator = app::SoakOperator::fromEnvironment();
  ScopedDialogs installed(soakOperator ? soakOperator->dialogs() : &dialogs);

  shell::Session session;
  shell::WindowRegistry windows;
  shell::Startup::Options options;
  options.arguments = QApplication::arguments().mid(1);
  shell::Startup::Seams seams;
  seams.login = [](shell::Session& s) { return shell::Login(s); };
  seams.makeMainWindow = [](shell::Session& s, shell::WindowRegistry& w) -> QWidget* {
    return new shell::TMainForm(s, w);
  };
  seams.showMainWindow = [](QWidget* w) { static_cast<shell::TMainForm*>(w)->showForLevel(); };
  seams.registerWindows = app::registerWindows;
  seams.verifyDatabase = [](shell::Session&, const QString& dataDirectory) {
    return controllers::CheckTables(dataDirectory, {QStringLiteral("oper")}, nullptr);
  };
  seams.startupBackup = [](shell::Session& s, QWidget* owner) { shell::StartupBackup(s, owner); };
  shell::Startup startup(session, windows, options, std::move(seams));
  QObject::connect(&instance, &platform::SingleInstance::raiseRequested, [&] { toFront(startup.mainWindow()); });

  // Started by the desktop session nobody may be there: a warning of the
  // start-up must not keep the monitor from opening.
  session.arguments = options.arguments;
  dialogs.setUnattended(session.autostart());
  const shell::Startup::Outcome outcome = startup.run();
  dialogs.setUnattended(false);
  if (outcome != shell::Startup::Outcome::Run) return shell::Startup::exitCode(outcome);

  // From now on SIGTERM and the session manager only set the session's
  // flag; the main window's timer closes the window, so the station files
  // are written. (Before, there is nothing to close: SIGTERM ends the start
  // and the next start sees the bad end.)
  shell::SessionEnd sessionEnd(session);
  if (soakOperator && startup.mainWindow()) soakOperator->start(windows, session, startup.mainWindow());
  int exitCode = 0;
  if (const QString file = qEnvironmentVariable("KWZ_SCREENSHOT"); !file.isEmpty() && startup.mainWindow()) {
    shell::scheduleScreenshot(startup.mainWindow(), file, screenshotDelayMs(),
                              [&exitCode, file](bool saved, const QString& error) {
                                if (saved) {
                                  QTextStream(stdout) << file << Qt::endl;
                                } else {
                                  QTextStream(stderr) << file << ": " << error << Qt::endl;
                                  exitCode = 1;
                                }
                              });
  }
  QApplication::setQuitOnLastWindowClosed(true);
  const int loopCode = QApplication::exec();
  startup.finish();
  return exitCode != 0 ? exitCode : loopCode;
}
