/*
 * Main window of the station: a row of six tool buttons and a menu bar that only administrators
 * see, each item wired to a slot that opens a window. The constructor fills the replaceable
 * callables (chooseNamesPage, startBackup, showUserList, showParameters, choosePeriod) with the
 * real dialogs and actions, builds the controls, applies the serial link settings and enables each
 * control from the WindowRegistry. showForLevel runs after a login: it shows the window for that
 * level and starts the timer. closeEvent runs its shutdown only once: backup, workers, ports, then
 * the station files. guarded and withDatabaseClosed wrap actions so that errors become messages
 * and the database is reopened.
 */
#include "shell/tmainform.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/controllerlink.h"
#include "link/twatekrs.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "shell/shellwindows.h"
#include "shell/taboutbox.h"
#include "shell/tfrm_lista_nazw_wybor.h"
#include "store/download/dumpretention.h"
#include "store/module/datamodule1.h"

namespace shell {

namespace {

constexpr int kButtonIconSize = 48;

}  // namespace

TMainForm::TMainForm(Session& session, WindowRegistry& windows, QWidget* parent)
    : QMainWindow(parent), session_(session), windows_(windows) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("KWZ ") + TAboutBox::versionText());

  // Without a data module the mode is 0, so the chooser hides its third button.
  chooseNamesPage = [this](QWidget* owner) -> std::optional<int> {
    const int idMode = session_.dataModule ? session_.dataModule->idMode() : 0;
    return TFrm_Lista_Nazw_wybor::ask(idMode, owner);
  };
  startBackup = [this](const BackupOrder& order, std::function<void(bool)> ended) {
    if (backup_) backup_.release()->deleteLater();  // one that ended: its signal may still be on the way out
    backup_ = std::make_unique<BackupRun>(session_, order);
    // Only the success flag is passed on to the caller's callback; the message text of the run is
    // dropped.
    connect(backup_.get(), &BackupRun::ended, this, [ended = std::move(ended)](bool ok, const QString&) { ended(ok); });
    backup_->start();
  };
  showUserList = &shell::ShowUserList;
  showParameters = &shell::ShowParameters;

  buildButtons();
  buildMenu();
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));  // shows the hint of the control under the mouse
  menuBar()->setVisible(false);                              // until an administrator logs in
  periodPanel_ = new QLabel(statusBar());
  periodPanel_->setObjectName(QStringLiteral("StatusBar1_Okres"));
  statusBar()->addPermanentWidget(periodPanel_);
  // Cancelling or closing the chooser gives nothing; otherwise it gives the period that was
  // chosen.
  choosePeriod = [](QWidget* owner, const QString& archiveDir) -> std::optional<TForm_Archiw_wybierz::Period> {
    TForm_Archiw_wybierz chooser(archiveDir, owner);
    if (chooser.exec() != QDialog::Accepted) return std::nullopt;
    return chooser.chosen();
  };

  // The height after the layout settles becomes baseHeight_, which showForLevel enlarges for
  // administrators; the fixed size keeps users from resizing.
  adjustSize();
  baseHeight_ = height();
  setFixedSize(width(), baseHeight_);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("TimerMainWolny"));
  timer_->setInterval(kTimerIntervalMs);
  connect(timer_, &QTimer::timeout, this, &TMainForm::TimerMainWolnyTimer);

  // The link timings, station settings and old-dump cleanup come first, and then the controls are
  // enabled from the registry.
  applyStartupSettings();
  refreshAvailability();
}

TMainForm::~TMainForm() = default;

QToolButton* TMainForm::addButton(int column, const QString& buttonName, const QString& labelName,
                                  const QString& caption, const QString& hint, int icon, void (TMainForm::*slot)()) {
  // This assumes the central widget's layout is the grid made in buildButtons, so it can only be
  // called after setCentralWidget there.
  auto* grid = static_cast<QGridLayout*>(centralWidget()->layout());
  auto* button = new QToolButton(centralWidget());
  button->setObjectName(buttonName);
  // The icon arrives as an int and is cast back to a QStyle::StandardPixmap, such as SP_DirIcon.
  button->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)));
  button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
  button->setAutoRaise(true);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  auto* label = new QLabel(caption, centralWidget());
  label->setObjectName(labelName);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setToolTip(hint);
  label->setStatusTip(hint);
  // refreshAvailability finds each button's label through this buddy link to grey it together with
  // the button.
  label->setBuddy(button);
  grid->addWidget(button, 0, column, Qt::AlignHCenter);
  grid->addWidget(label, 1, column, Qt::AlignHCenter);
  // With a null slot the caller does its own connecting, as sb_Koniec and the menu's "Koniec" do.
  if (slot) connect(button, &QToolButton::clicked, this, slot);
  return button;
}

void TMainForm::buildButtons() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("Panel1"));
  auto* grid = new QGridLayout(central);
  grid->setHorizontalSpacing(16);
  setCentralWidget(central);
  sb_Procesy_ =
      addButton(0, QStringLiteral("sb_Procesy"), QStringLiteral("L_procesy"), QStringLiteral("Procesy"),
                QStringLiteral("Lista procesów"), QStyle::SP_FileDialogDetailedView, &TMainForm::processesClicked);
  sb_odczyt_ = addButton(1, QStringLiteral("sb_odczyt"), QStringLiteral("L_odczyt"), QStringLiteral("Transmisja"),
                         QStringLiteral("Odczyt rejestracji"), QStyle::SP_ArrowDown, &TMainForm::readingClicked);
  sb_monitor_ = addButton(2, QStringLiteral("sb_monitor"), QStringLiteral("L_monitor"), QStringLiteral("Monitor"),
                          QStringLiteral("Monitor"), QStyle::SP_BrowserReload, &TMainForm::monitorClicked);
  SB_Dopisz_Naz_Pro_ =
      addButton(3, QStringLiteral("SB_Dopisz_Naz_Pro"), QStringLiteral("L_nazwy"), QStringLiteral("Produkty"),
                QStringLiteral("Lista nazw procesów"), QStyle::SP_FileDialogListView, &TMainForm::productsClicked);
  sb_Archiwum_ = addButton(4, QStringLiteral("sb_Archiwum"), QStringLiteral("L_Archiwum"), QStringLiteral("Archiwum"),
                           QStringLiteral("Archiwum"), QStyle::SP_DirIcon, &TMainForm::archiveClicked);
  sb_Koniec_ = addButton(5, QStringLiteral("sb_Koniec"), QStringLiteral("L_koniec"), QStringLiteral("Koniec"),
                         QStringLiteral("Koniec"), QStyle::SP_DialogCloseButton, nullptr);
  // "Koniec" closes the window, so the shutdown in closeEvent runs.
  connect(sb_Koniec_, &QToolButton::clicked, this, &QWidget::close);
}

QAction* TMainForm::addAction(QMenu* menu, const QString& name, const QString& text, void (TMainForm::*slot)()) {
  auto* action = menu->addAction(text);
  action->setObjectName(name);
  if (slot) connect(action, &QAction::triggered, this, slot);
  return action;
}

void TMainForm::buildMenu() {
  menuPlik_ = menuBar()->addMenu(QStringLiteral("Plik"));
  menuPlik_->setObjectName(QStringLiteral("menu_Plik"));
  actDiagnostyka_ = addAction(menuPlik_, QStringLiteral("act_Diagnostyka"), QStringLiteral("Diagnostyka"), nullptr);
  connect(actDiagnostyka_, &QAction::triggered, this, [this] { diagnostics(); });
  actWeryfikacja_ = addAction(menuPlik_, QStringLiteral("act_Weryfikacja"), QStringLiteral("Weryfikacja rejestracji"),
                              &TMainForm::verification);
  actPrzebudowa_ = addAction(menuPlik_, QStringLiteral("act_Przebudowa"), QStringLiteral("Przebudowa bazy"),
                             &TMainForm::rebuildDatabase);
  addAction(menuPlik_, QStringLiteral("act_Uzytkownicy"), QStringLiteral("Lista użytkowników"), &TMainForm::userList);
  actParametry_ = addAction(menuPlik_, QStringLiteral("act_Parametry"), QStringLiteral("Parametry programu"),
                            &TMainForm::programParameters);
  menuPlik_->addSeparator();
  auto* koniec = addAction(menuPlik_, QStringLiteral("act_Koniec"), QStringLiteral("Koniec"), nullptr);
  connect(koniec, &QAction::triggered, this, &QWidget::close);

  menuSterowniki_ = menuBar()->addMenu(QStringLiteral("Ustawienia sterowników"));
  menuSterowniki_->setObjectName(QStringLiteral("menu_Sterowniki"));
  actSterowniki_ = addAction(menuSterowniki_, QStringLiteral("act_Sterowniki"), QStringLiteral("Lista Sterowników"),
                             &TMainForm::controllerList);
  menuProgramy_ = menuSterowniki_->addMenu(QStringLiteral("Programy technologiczne"));
  menuProgramy_->setObjectName(QStringLiteral("menu_Programy"));
  menuProgramy_->menuAction()->setVisible(false);
  actTransmisjaProgramow_ = addAction(menuProgramy_, QStringLiteral("act_TransmisjaProgramow"),
                                      QStringLiteral("Transmisja programów"), &TMainForm::programTransmission);
  actSetup_ = addAction(menuSterowniki_, QStringLiteral("act_Setup"), QStringLiteral("Setup"), &TMainForm::setup);
  actZegar_ = addAction(menuSterowniki_, QStringLiteral("act_Zegar"),
                        QStringLiteral("Ustawienie daty i czasu sterownika"), &TMainForm::controllerClock);
  actKasowanieBufora_ =
      addAction(menuSterowniki_, QStringLiteral("act_KasowanieBufora"),
                QStringLiteral("Kasowanie bufora rejestracji w sterownikach"), &TMainForm::bufferClearing);
  actNazwyProcesow_ = addAction(menuSterowniki_, QStringLiteral("act_NazwyProcesow"),
                                QStringLiteral("Nazwy procesów technologicznych"), &TMainForm::productsClicked);
  actNazwyProcesow_->setVisible(false);

  menuPomoc_ = menuBar()->addMenu(QStringLiteral("Pomoc"));
  menuPomoc_->setObjectName(QStringLiteral("menu_Pomoc"));
  // No help file is installed with this program; the item stays hidden.
  addAction(menuPomoc_, QStringLiteral("act_Pomoc"), QStringLiteral("Pomoc"), nullptr)->setVisible(false);
  addAction(menuPomoc_, QStringLiteral("act_OProgramie"), QStringLiteral("o programie ..."), &TMainForm::about);
}

void TMainForm::applyStartupSettings() {
  auto& link = kwzlink::ControllerLink::instance();
  // The identity cache is emptied before the new link settings are applied.
  link.identityCache.clear();
  positionChartSettings();
  link.ReplyUnit = 1500;
  link.SettleDelay = 450;
  link.FlushDelay = 200;
  // The serial options: RS-485 mode of the eight ports ("RS 485 -automat",
  // USB converters recognised), the alternative port, the thawing room.
  if (session_.dataModule) link.applyStationSettings(session_.dataModule->settings());
  // Old dumps: the query work files "_qsq*" of the older engine do not
  // exist with ours, so there is nothing else to clear.
  if (!session_.startupDirectory.isEmpty()) store::deleteOldDumps(session_.startupDirectory, Clock::current().now());
}

void TMainForm::positionChartSettings() {
  // Nothing is done without a data module or without a name saved at the last close.
  if (!session_.dataModule || session_.state.chartSettingsName.isEmpty()) return;
  store::Dataset& charts = *session_.dataModule->Tab_UstawWykres;
  // A table that is not open cannot be positioned, so it is left alone.
  if (!charts.active()) return;
  try {
    // The row is sought by "Nazwa", using the name that closeEvent stored when the program last
    // ended.
    charts.locate({QStringLiteral("Nazwa")}, {session_.state.chartSettingsName});
  } catch (const store::StoreError&) {
    // A row that cannot be found leaves the table where it is.
  }
}

void TMainForm::refreshAvailability() {
  // Each button is enabled from the registry, and its label follows through the buddy link.
  const auto enable = [this](QToolButton* button, Window window) {
    const bool on = windows_.available(window);
    button->setEnabled(on);
    // The label is greyed with its button, so the operator sees at once
    // which functions this station does not have yet.
    for (auto* label : centralWidget()->findChildren<QLabel*>())
      if (label->buddy() == button) label->setEnabled(on);
  };
  enable(sb_Procesy_, Window::Processes);
  enable(sb_odczyt_, Window::Reading);
  enable(sb_monitor_, Window::Monitor);
  enable(SB_Dopisz_Naz_Pro_, Window::ProcessNames);
  enable(sb_Archiwum_, Window::Archive);
  // The menu actions have no labels, so only their enabled state is set.
  actWeryfikacja_->setEnabled(windows_.available(Window::Verification));
  actPrzebudowa_->setEnabled(windows_.available(Window::Rebuild));
  actSterowniki_->setEnabled(windows_.available(Window::Controllers));
  actTransmisjaProgramow_->setEnabled(windows_.available(Window::Programs));
  actSetup_->setEnabled(windows_.available(Window::Setup));
  actZegar_->setEnabled(windows_.available(Window::Clock));
  actKasowanieBufora_->setEnabled(windows_.available(Window::BufferClearing));
  actNazwyProcesow_->setEnabled(windows_.available(Window::ProcessNames));
}

void TMainForm::showForLevel() {
  // The cached session_.administrator is refreshed and availability recomputed before the window
  // is shown.
  const bool admin = permissions::isAdministrator(session_.level);
  session_.administrator = admin;
  refreshAvailability();
  menuBar()->setVisible(admin);
  // The menus' own actions are hidden along with the bar, so their shortcuts do not work for
  // non-administrators.
  for (QMenu* menu : {menuPlik_, menuSterowniki_, menuPomoc_}) menu->menuAction()->setVisible(admin);
  // Diagnostyka appears only when both the administrator level and the session's request for
  // diagnostics hold.
  actDiagnostyka_->setVisible(admin && session_.diagnosticsWanted());
  // The width stays the same; administrators get kAdministratorExtraHeight added to the base
  // height for the menu bar.
  setFixedSize(width(), baseHeight_ + (admin ? kAdministratorExtraHeight : 0));
  show();
  // Only the display for an administrator is logged, with zero for both extra arguments.
  if (admin && session_.dataModule) session_.dataModule->LogEvent(kEventAdministratorShown, 0, 0);
  // The timer starts only here, so TimerMainWolnyTimer never runs before the first showing.
  timer_->start();
}

void TMainForm::bringToFront() {
  showNormal();
  raise();
  activateWindow();
}

// This is computed fresh from the level, while session_.administrator changes only in
// showForLevel.
bool TMainForm::administrator() const { return permissions::isAdministrator(session_.level); }

void TMainForm::guarded(const std::function<void()>& action) {
  // Once the session is ending the windows are being closed one a tick and
  // then this one: a window opened meanwhile (a click in those seconds)
  // would be left with nothing to close it, and the station would not end.
  if (closed_ || session_.endOfSession) return;
  // A StoreError is shown with its own text and other std exceptions with their what() text in the
  // local 8-bit encoding; anything else goes on to the caller.
  try {
    action();
  } catch (const store::StoreError& e) {
    Dialogs::current().error(e.text());
  } catch (const std::exception& e) {
    Dialogs::current().error(QString::fromLocal8Bit(e.what()));
  }
}

void TMainForm::openBusy(Window window, int argument) {
  // busy_ is raised for the length of the open and lowered again even when the open throws; nested
  // opens count up, for example to 2.
  struct Mark {
    int& busy;
    explicit Mark(int& b) : busy(b) { ++busy; }
    ~Mark() { --busy; }
  } mark(busy_);
  windows_.open(window, this, argument);
}

void TMainForm::withDatabaseClosed(const std::function<void()>& action) {
  // The module pointer is taken once, so the same module that was closed is the one reopened.
  store::TDataModule1* dm = session_.dataModule;
  if (dm) dm->CloseDatabase();
  try {
    action();
  } catch (...) {
    if (dm) dm->OpenDatabase();
    throw;
  }
  if (dm) dm->OpenDatabase();
}

bool TMainForm::event(QEvent* e) {
  // Only ProgressCancel is caught here: it asks the controller link to interrupt and is consumed.
  // Every other event goes the usual way.
  if (const PostedMessage* m = PostedMessage::of(e)) {
    if (m->message == msg::ProgressCancel) {
      kwzlink::ControllerLink::instance().InterruptRequest = true;
      return true;
    }
  }
  return QMainWindow::event(e);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // closed_ makes a second close event skip the shutdown, and it also makes guarded refuse new
  // actions.
  if (!closed_) {
    closed_ = true;
    timer_->stop();
    endBackup();
    // A worker may be in the middle of a transaction: it is asked to stop
    // and given a bounded time before its ports go. A port it still holds
    // is closed when it lets go of it.
    kwzlink::shutdownWorkers(kWorkerShutdownMs);
    // The ports are closed only after the workers were asked to stop.
    auto& ports = kwzlink::ControllerLink::instance().ports;
    ports.closePrimaries();
    ports.closeAlternative();
    Clock::current().pump(500);
    // Set before writeStationFiles so that it is saved in the state file.
    session_.state.closedProperly = true;
    if (session_.dataModule) {
      store::Dataset& charts = *session_.dataModule->Tab_UstawWykres;
      // The current chart settings row is remembered for positionChartSettings at the next start.
      // With the table closed or empty, the name saved before is kept.
      if (charts.active() && !charts.isEmpty()) session_.state.chartSettingsName = charts.text(QStringLiteral("Nazwa"));
    }
    writeStationFiles();
    Clock::current().pump(500);
  }
  // The close is always accepted; nothing here can stop it.
  event->accept();
}

void TMainForm::writeStationFiles() {
  // Each file that fails gives its own message, and a failure of the first does not stop the
  // attempt at the second.
  const auto failed = [](const QString& file, const QString& error) {
    Dialogs::current().error(QStringLiteral("Nie zapisano pliku \"%1\": %2").arg(file, error));
  };
  QString error;
  if (!session_.state.save(session_.filePath(QString::fromLatin1(StationState::kFileName)), &error))
    failed(QString::fromLatin1(StationState::kFileName), error);
  if (session_.dataModule) {
    // Cleared so that text left over from the state file cannot show in the settings file's
    // message.
    error.clear();
    if (!session_.dataModule->settings().save(session_.filePath(QString::fromLatin1(StationSettings::kFileName)),
                                              &error))
      failed(QString::fromLatin1(StationSettings::kFileName), error);
  }
}

QStringList TMainForm::namesPageTexts() {
  // The three texts follow the page indices 0, 1 and 2, in the same order as the buttons of
  // TFrm_Lista_Nazw_wybor.
  return {QStringLiteral("Nazwy procesów wg identyfikatora wyrobu"),
          QStringLiteral("Nazwy procesów wg numeru programu"), QStringLiteral("Zapisy dodatkowe")};
}

}  // namespace shell
