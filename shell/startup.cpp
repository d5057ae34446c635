#include "shell/startup.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "common/archivedefaults.h"
#include "common/dialogs.h"
#include "common/filewrite.h"
#include "link/twatekrs.h"
#include "platform/autostart.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "shell/tformoknostartowe.h"
#include "shell/windowregistry.h"
#include "store/access/aliases.h"
#include "store/engine/database.h"
#include "store/engine/storeerror.h"
#include "store/module/datamodule1.h"
#include "store/module/datamodule2.h"
#include "store/tableutil/checktables.h"

namespace shell {

namespace {
// How long the end of the run waits for a worker to leave its transaction.
constexpr int kWorkerShutdownMs = 5000;

// The data directory the data module will use: the network data directory
// of the parameters when it exists (the module switches to it), else the
// alias's (a relative alias path belongs to the start-up directory); empty
// when the alias is not registered yet.
QString dataDirectoryInUse(const Session& session, const StationSettings& settings, const QString& aliasFile) {
  const QString network = settings.text(StationSettings::NetworkDataDir);
  if (!network.isEmpty() && QFileInfo(network).isDir()) return QDir(network).absolutePath();
  const store::aliases::AliasRegistry registry(aliasFile.isEmpty() ? store::aliases::AliasRegistry::defaultFile()
                                                                   : aliasFile);
  const QString path = registry.path(store::aliases::aliasFromArguments(session.arguments));
  if (path.isEmpty()) return {};
  return QDir(session.startupDirectory).absoluteFilePath(path);
}
}  // namespace

int Startup::exitCode(Outcome outcome) {
  switch (outcome) {
    case Outcome::Run:
    case Outcome::Cancelled:
      return 0;
    case Outcome::LoginFailed:
      return 1;
    case Outcome::Failed:
      return 2;
  }
  return 2;
}

QString Startup::verificationQuestion() {
  return QStringLiteral("Program nie został poprawnie zamknięty. \r\nCzy wykonać weryfikacja bazy danych ?");
}

Startup::Startup(Session& session, WindowRegistry& windows, Options options, Seams seams)
    : session_(session), windows_(windows), options_(std::move(options)), seams_(std::move(seams)) {}

Startup::~Startup() {
  finish();
  closeStartWindow();
}

Startup::Outcome Startup::run() {
  showStartWindow();
  readStationFiles();
  offerVerification();
  markRunning();
  if (!createModulesAndWindows()) {
    closeStartWindow();
    return Outcome::Failed;
  }
  logVerification();
  if (const Outcome login = logIn(); login != Outcome::Run) {
    closeStartWindow();
    return login;
  }
  // Dates and times are written by DateTime ("yyyy-mm-dd", "hh:nn")
  // everywhere, whatever the desktop's locale, so nothing is set here.
  closeStartWindow();
  applyAutostart();
  if (mainWindow_) {
    if (seams_.showMainWindow)
      seams_.showMainWindow(mainWindow_.get());
    else
      mainWindow_->show();
  }
  return Outcome::Run;
}

void Startup::showStartWindow() {
  startWindow_ = new TFormOknoStartowe;
  startWindow_->show();
  if (!overrideCursor_) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    overrideCursor_ = true;
  }
  // Painted now, before the files and the database keep the thread busy.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Startup::closeStartWindow() {
  if (startWindow_) {
    startWindow_->hide();
    delete startWindow_.data();
  }
  if (overrideCursor_) {
    QGuiApplication::restoreOverrideCursor();
    overrideCursor_ = false;
  }
}

void Startup::readStationFiles() {
  session_.state = StationState{};
  session_.startupDirectory =
      QDir(options_.directory.isEmpty() ? QDir::currentPath() : options_.directory).absolutePath();
  session_.arguments = options_.arguments;
  // A missing or unreadable file leaves the defaults; a missing "setpro.dat"
  // reads as a run that did not end properly.
  QString error;
  if (!session_.state.load(session_.filePath(QString::fromLatin1(StationState::kFileName)), &error) &&
      QFileInfo::exists(session_.filePath(QString::fromLatin1(StationState::kFileName))))
    qWarning("%s", qUtf8Printable(error));
  lastRunClosedProperly_ = session_.state.closedProperly;
  const auto loaded = settings_.load(session_.filePath(QString::fromLatin1(StationSettings::kFileName)));
  if (!loaded.ok() && loaded.status != StationSettings::LoadStatus::Missing)
    qWarning("%s", qUtf8Printable(loaded.message));
  // A new station (no settings yet) gets the archiver's settings too, so
  // that their absence is told only when a file that was there is gone.
  if (loaded.status == StationSettings::LoadStatus::Missing) {
    QString archiveError;
    if (!ensureArchiveSettings(session_.filePath(QString::fromLatin1(archfile::kFileName)), session_.startupDirectory,
                               dataDirectoryInUse(session_, settings_, options_.aliasFile), &archiveError))
      qWarning("%s", qUtf8Printable(archiveError));
  }
}

void Startup::offerVerification() {
  if (lastRunClosedProperly_ || settings_.number(StationSettings::NoVerifyAfterBadEnd) != 0) return;
  // Started by the desktop session nobody may be there to answer: the check
  // runs by itself (a power cut is the very case of a bad end), its report
  // goes to the station's log, and the start goes on without a click.
  const bool unattended = session_.autostart();
  if (!unattended && !Dialogs::current().askYesNo(verificationQuestion())) return;
  const QString directory = dataDirectoryInUse(session_, settings_, options_.aliasFile);
  store::tableutil::CheckReport report;
  if (seams_.verifyDatabase) {
    report = seams_.verifyDatabase(session_, directory);
  } else {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    report = store::tableutil::checkTables(directory);
    QGuiApplication::restoreOverrideCursor();
  }
  verificationStatus_ = report.eventStatus();
  if (!unattended) {
    Dialogs::current().information(report.text());
    return;
  }
  qWarning("%s", qUtf8Printable(report.text()));
  // Whoever comes to the screen later learns what was found; the start
  // does not wait for them.
  if (verificationStatus_ != 0)
    Dialogs::current().notice(report.ok() ? Dialogs::Kind::Warning : Dialogs::Kind::Error, report.text());
}

void Startup::logVerification() {
  if (verificationStatus_ < 0 || !dataModule_) return;
  dataModule_->LogEvent(store::tableutil::CheckReport::kEvent, verificationStatus_, 0);
}

void Startup::markRunning() {
  session_.state.closedProperly = false;
  saveState();
}

bool Startup::saveState() {
  QString error;
  if (session_.state.save(session_.filePath(QString::fromLatin1(StationState::kFileName)), &error)) return true;
  Dialogs::current().error(error);
  return false;
}

bool Startup::createModulesAndWindows() {
  store::DataModuleOptions options;
  options.settings = settings_;
  options.arguments = session_.arguments;
  options.aliasFile = options_.aliasFile;
  options.workingDirectory = session_.startupDirectory;
  // The login asks for it (TPasswordDlg::prepare) when "Adm" has none yet:
  // asked here too, a refusal would be met by a second question at once.
  options.askAdministratorPassword = false;
  try {
    dataModule_ = seams_.makeDataModule ? seams_.makeDataModule(std::move(options))
                                        : std::make_unique<store::TDataModule1>(std::move(options));
    if (!dataModule_) return false;
    dataModule2_ = std::make_unique<store::TDataModule2>(dataModule_->database());
    session_.dataModule = dataModule_.get();
    session_.dataModule2 = dataModule2_.get();
    if (seams_.makeMainWindow) mainWindow_.reset(seams_.makeMainWindow(session_, windows_));
    if (seams_.registerWindows) seams_.registerWindows(windows_, session_);
    if (seams_.startupBackup) seams_.startupBackup(session_, mainWindow_.get());
  } catch (const store::OldDatabaseFormat&) {
    return false;  // the data module has told the user
  } catch (const store::StoreError& e) {
    Dialogs::current().error(QStringLiteral("Nie można otworzyć bazy danych:\r\n") + e.text());
    return false;
  }
  return true;
}

Startup::Outcome Startup::logIn() {
  if (session_.autostart()) {
    // The monitor opens at the housekeeping timer's first tick.
    dataModule_->settings().setNumber(StationSettings::OpenMonitorAtNextTick, 1);
    session_.level = kViewOnly;
    session_.administrator = false;
    return Outcome::Run;
  }
  // The login dialog takes the start window's place (a modal dialog would
  // otherwise sit under a window that stays on top).
  closeStartWindow();
  const int level = seams_.login ? seams_.login(session_) : -1;
  if (level == 0) {
    session_.state.closedProperly = true;
    saveState();
    return Outcome::Cancelled;
  }
  if (level < 0) return Outcome::LoginFailed;
  session_.level = level;
  session_.administrator = permissions::isAdministrator(level);
  return Outcome::Run;
}

void Startup::applyAutostart() {
  const QString program = options_.program.isEmpty() ? QCoreApplication::applicationFilePath() : options_.program;
  const QString entry = options_.autostartEntry.isEmpty() ? platform::autostart::entryPath() : options_.autostartEntry;
  QString error;
  if (!platform::autostart::apply(dataModule_->settings().flag(StationSettings::Autostart), program,
                                  session_.startupDirectory, &error, entry))
    qWarning("%s: %s", qUtf8Printable(entry), qUtf8Printable(error));
}

void Startup::finish() {
  if (finished_) return;
  finished_ = true;
  if (seams_.stopWorkers)
    seams_.stopWorkers();
  else if (!kwzlink::shutdownWorkers(kWorkerShutdownMs))
    qWarning("Wątek transmisji nie zakończył się w czasie %d ms.", kWorkerShutdownMs);
  mainWindow_.reset();
  session_.dataModule2 = nullptr;
  dataModule2_.reset();
  session_.dataModule = nullptr;
  dataModule_.reset();
}

namespace {

// The modal windows over the main window (the monitor that /AUTOSTART
// opens) close first, by Esc as a person closes them: the monitor may ask
// for a while ("Czekaj ...") until its read under way ends, or its hang
// timer fires, and a second Esc then closes it.
constexpr int kModalPollMs = 200;
constexpr int kEscRepeatMs = 11000;
constexpr int kModalGiveUpMs = 40000;

void pressEscape(QWidget* modal) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(modal, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(modal, &release);
}

void closeModalsThenWindow(QPointer<QWidget> target, int waitedMs, int sinceEscMs) {
  if (!target) return;
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == target) {
    target->close();
    return;
  }
  if (waitedMs >= kModalGiveUpMs) {
    // A window that will not close must not keep the run from ending.
    qWarning("%s: okno nie zamknęło się po %d s; ukryte", qUtf8Printable(modal->objectName()), waitedMs / 1000);
    modal->hide();
    sinceEscMs = 0;
  } else if (sinceEscMs == 0 || sinceEscMs >= kEscRepeatMs) {
    pressEscape(modal);
    sinceEscMs = 0;
  }
  QTimer::singleShot(kModalPollMs, target, [target, waitedMs, sinceEscMs] {
    closeModalsThenWindow(target, waitedMs + kModalPollMs, sinceEscMs + kModalPollMs);
  });
}

}  // namespace

void scheduleScreenshot(QWidget* window, const QString& file, int delayMs,
                        std::function<void(bool saved, const QString& error)> done) {
  QPointer<QWidget> target = window;
  QTimer::singleShot(delayMs, window, [target, file, done = std::move(done)] {
    if (!target) return;
    // What the user looks at: a modal window over the main window hides it.
    QWidget* shown = QApplication::activeModalWidget();
    if (!shown || !shown->isVisible()) shown = target;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    bool saved = shown->grab().save(&buffer, "PNG");
    if (!saved)
      error = QStringLiteral("Nie można utworzyć obrazu okna");
    else
      saved = files::writeWhole(file, png, &error);
    if (done) done(saved, error);
    closeModalsThenWindow(target, 0, 0);
  });
}

}  // namespace shell
