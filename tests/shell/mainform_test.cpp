// The main window: what operators and administrators see, the windows that
// join it through the registry, the housekeeping timer and the closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <stdexcept>
#include <utility>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "common/stationsettings.h"
#include "common/stationstate.h"
#include "link/controllerlink.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "shell/taboutbox.h"
#include "shell/tfrmdiags.h"
#include "shell/tmainform.h"
#include "shell/windowregistry.h"
#include "store/module/datamodule1.h"
#include "store/registration/dumpfile.h"
#include "tests/store/storefixture.h"

namespace {

using shell::TMainForm;
using shell::Window;
using S = StationSettings;

// Fixture that replaces the form's backup runner, user list, parameters window and names-page
// choice with recording lambdas, so a test sees which action was reached without real windows or
// copies.
class MainFormTest : public store_testing::ModuleTest {
 protected:
  // What the backup hook received, plus the running flag, the backup mode and the clock at the
  // moment of the call.
  struct Backup {
    QString dir, params, program;
    bool runningFlag;
    int modeDuring;
    DateTime when;
  };
  // Hangs: the copy never reports its end by itself (endCopy() ends it).
  enum class Copy { Succeeds, Fails, Throws, Hangs };

  // Each test starts as an operator, with the start-up folder in the temporary directory and the
  // data module open.
  MainFormTest() {
    session_.startupDirectory = dir_.path();
    session_.level = shell::kOperator;
    session_.dataModule = &open();
  }

  std::unique_ptr<TMainForm> form() {
    auto f = std::make_unique<TMainForm>(session_, windows_);
    // Records the order, then acts on copy_: Throws throws before the end callback is kept, so
    // nothing ends it; otherwise the callback is kept in copyEnd_ and called at once unless the
    // copy hangs.
    f->startBackup = [this](const shell::BackupOrder& order, std::function<void(bool)> ended) {
      backups_.append({order.backupDir, order.parameters, order.program, session_.backupRunning,
                       settings().number(S::BackupMode), clock_.now()});
      if (copy_ == Copy::Throws) throw std::runtime_error("copy failed");
      copyEnd_ = std::move(ended);
      if (copy_ != Copy::Hangs) endCopy(copy_ == Copy::Succeeds);
    };
    f->showUserList = [this](shell::Session&, QWidget*) { ++reached_; };
    // Notes whether the logger table is open while the window is up and stores a changed option,
    // so the test can check what the form does before and after it.
    f->showParameters = [this](shell::Session&, QWidget*) {
      ++reached_;
      databaseOpenInside_ = dm_->Tab_logger->active();
      settings().setNumber(S::AlternativePort, 1);  // as the window stores a changed option
      if (parametersThrow_) throw std::runtime_error("okno parametrów");
    };
    // An empty optional stands for a cancelled choice, after which "Produkty" opens nothing.
    f->chooseNamesPage = [this](QWidget*) { return namesPage_; };
    return f;
  }

  // A window whose opener records each opening and its argument.
  void registerWindow(Window w, std::function<bool()> showing = {}) {
    // The opener records each window and argument it is given; the optional predicate tells the
    // form whether the window is already up.
    windows_.add(
        w,
        [this, w](QWidget*, int argument) {
          opened_.append({w, argument});
        },
        std::move(showing));
  }
  // Counts the openings of one window among all the recorded ones.
  int opened(Window w) const {
    int n = 0;
    for (const auto& o : opened_) n += o.first == w ? 1 : 0;
    return n;
  }

  // The name is numbered from the record count, so the first controller of an empty table is
  // "Komora 1".
  void addController() {
    auto& t = *dm_->Tab_logger;
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), QStringLiteral("Komora %1").arg(t.recordCount() + 1));
    t.post();
  }
  void addChartSettings(const QString& name) {
    auto& t = *dm_->Tab_UstawWykres;
    t.append();
    t.setValue(QStringLiteral("Nazwa"), name);
    t.post();
  }
  int events(int code) {
    return dm_->database().scalar(QStringLiteral("SELECT COUNT(*) FROM \"ev_prog\" WHERE \"ev\" = ?"), {code}).toInt();
  }
  // Mode 3 with its hour and minute; the folder, parameters and program come back unchanged in
  // each recorded Backup.
  void setDailyBackup(int hour, int minute) {
    settings().setNumber(S::BackupMode, 3);
    settings().setNumber(S::BackupHour, hour);
    settings().setNumber(S::BackupMinute, minute);
    settings().setText(S::BackupDir, QStringLiteral("/kopie"));
    settings().setText(S::BackupParams, QStringLiteral("-r %1"));
    settings().setText(S::BackupProgram, QStringLiteral("kopia"));
  }
  // Ticks every 5 s from `from` for `seconds`.
  void tickEvery5s(TMainForm& f, DateTime from, int seconds) {
    // Both ends are included: 55 seconds gives 12 ticks (0 to 55), 150 seconds gives 31.
    for (int s = 0; s <= seconds; s += 5) {
      clock_.setNow(from.addMs(s * 1000LL));
      f.TimerMainWolnyTimer();
    }
  }
  StationSettings& settings() { return dm_->settings(); }
  // exchange() empties copyEnd_ before the call, so a second endCopy() or one after a throwing
  // copy does nothing.
  void endCopy(bool ok) {
    if (auto end = std::exchange(copyEnd_, {})) end(ok);
  }

  shell::Session session_;
  shell::WindowRegistry windows_;

  QList<std::pair<Window, int>> opened_;
  QList<Backup> backups_;
  Copy copy_ = Copy::Succeeds;
  std::function<void(bool)> copyEnd_;
  int reached_ = 0;
  bool databaseOpenInside_ = true;
  bool parametersThrow_ = false;
  std::optional<int> namesPage_;
};

// Texts the form shows when a tick throws and when a copy fails or throws.
const QString kTimerError = QStringLiteral("Main form - timer error");
const QString kBackupFailed = QStringLiteral("Wystąpił błąd przy tworzeniu kopii danych !");

// The window's own event loop runs until `done` or, on a fault, for at
// most two seconds.
template <typename Done>
void runEventsUntil(Done done) {
  QElapsedTimer spent;
  spent.start();
  while (!done() && spent.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Checks captions, hints and menu texts as an administrator, so the menu bar is built and shown.
TEST_F(MainFormTest, CaptionsHintsAndNames) {
  session_.level = shell::kAdministrator;
  auto f = form();
  f->showForLevel();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("KWZ  Wersja 1.18 "));

  const struct {
    const char *button, *label, *caption, *hint;
  } controls[] = {
      {"sb_Procesy", "L_procesy", "Procesy", "Lista procesów"},
      {"sb_odczyt", "L_odczyt", "Transmisja", "Odczyt rejestracji"},
      {"sb_monitor", "L_monitor", "Monitor", "Monitor"},
      {"SB_Dopisz_Naz_Pro", "L_nazwy", "Produkty", "Lista nazw procesów"},
      {"sb_Archiwum", "L_Archiwum", "Archiwum", "Archiwum"},
      {"sb_Koniec", "L_koniec", "Koniec", "Koniec"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.button);
    auto* button = f->findChild<QToolButton*>(QString::fromLatin1(c.button));
    auto* label = f->findChild<QLabel*>(QString::fromLatin1(c.label));
    ASSERT_TRUE(button && label);
    const QString hint = QString::fromUtf8(c.hint);
    EXPECT_EQ(label->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(button->toolTip(), hint);
    EXPECT_EQ(label->toolTip(), hint);
    // The status bar shows the hint of the control the mouse comes over.
    for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(label)}) {
      f->statusBar()->clearMessage();
      // An enter event sent straight to the control is enough for the status bar to take that
      // control's hint.
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QApplication::sendEvent(w, &enter);
      EXPECT_EQ(f->statusBar()->currentMessage(), hint);
    }
  }

  const struct {
    const char *name, *text;
  } items[] = {
      {"menu_Plik", "Plik"},
      {"act_Diagnostyka", "Diagnostyka"},
      {"act_Weryfikacja", "Weryfikacja rejestracji"},
      {"act_Przebudowa", "Przebudowa bazy"},
      {"act_Uzytkownicy", "Lista użytkowników"},
      {"act_Parametry", "Parametry programu"},
      {"act_Koniec", "Koniec"},
      {"menu_Sterowniki", "Ustawienia sterowników"},
      {"act_Sterowniki", "Lista Sterowników"},
      {"menu_Programy", "Programy technologiczne"},
      {"act_TransmisjaProgramow", "Transmisja programów"},
      {"act_Setup", "Setup"},
      {"act_Zegar", "Ustawienie daty i czasu sterownika"},
      {"act_KasowanieBufora", "Kasowanie bufora rejestracji w sterownikach"},
      {"act_NazwyProcesow", "Nazwy procesów technologicznych"},
      {"menu_Pomoc", "Pomoc"},
      {"act_OProgramie", "o programie ..."},
  };
  for (const auto& i : items) {
    const QString name = QString::fromLatin1(i.name);
    QString text;
    // A name is looked up first as a menu, whose text is its title, then as an action.
    if (auto* menu = f->findChild<QMenu*>(name))
      text = menu->title();
    else if (auto* action = f->findChild<QAction*>(name))
      text = action->text();
    EXPECT_EQ(text, QString::fromUtf8(i.text)) << i.name;
  }
  // Hidden groups and items.
  EXPECT_FALSE(f->findChild<QMenu*>(QStringLiteral("menu_Programy"))->menuAction()->isVisible());
  EXPECT_FALSE(f->findChild<QAction*>(QStringLiteral("act_NazwyProcesow"))->isVisible());
}

TEST_F(MainFormTest, OnlyAdministratorsGetTheMenuAndDiagnosticsOnlyWithTheDiagsArgument) {
  // Height of an operator's window with no arguments, the base the administrator's height is
  // measured against.
  int operatorHeight = 0;
  {
    auto f = form();
    f->showForLevel();
    operatorHeight = f->height();
  }
  const struct {
    int level;
    QStringList arguments;
    bool menu;
    bool diagnostics;
  } cases[] = {
      {shell::kViewOnly, {"/AUTOSTART"}, false, false},
      {shell::kOperator, {"/diags"}, false, false},
      {51, {}, true, false},
      {shell::kAdministrator, {"/diags"}, true, true},
      {shell::kBuiltInAdministrator, {"/DIAGS"}, true, false},                // compared exactly
      {shell::kBuiltInAdministrator, {"/katalog:X", "/diags"}, true, false},  // only as the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    session_.level = c.level;
    session_.arguments = c.arguments;
    // Set to the opposite of what is expected, so the check below shows showForLevel() sets the
    // flag rather than keeping it.
    session_.administrator = !c.menu;
    // Counted before showing; each shown administrator window logs exactly one more of these
    // events.
    const int logged = events(TMainForm::kEventAdministratorShown);
    auto f = form();
    f->showForLevel();
    EXPECT_EQ(f->menuBar()->isVisible(), c.menu);
    EXPECT_EQ(session_.administrator, c.menu);
    EXPECT_EQ(f->findChild<QAction*>(QStringLiteral("act_Diagnostyka"))->isVisible(), c.diagnostics);
    // The menu bar adds 30 pixels to the window's height.
    EXPECT_EQ(f->height(), operatorHeight + (c.menu ? 30 : 0));
    EXPECT_EQ(events(TMainForm::kEventAdministratorShown) - logged, c.menu ? 1 : 0);
    EXPECT_TRUE(f->timer()->isActive());
    EXPECT_EQ(f->timer()->interval(), 5000);
  }
}

TEST_F(MainFormTest, AdministratorsActionsAreRefusedWhereTheyHappen) {
  // The administrators' windows are registered so an allowed action has somewhere to land and can
  // be counted.
  for (Window w : {Window::Rebuild, Window::Verification, Window::Controllers, Window::Programs, Window::Setup,
                   Window::Clock, Window::BufferClearing})
    registerWindow(w);
  const struct {
    const char* what;
    std::function<void(TMainForm&)> act;
  } actions[] = {
      {"diagnostics", [](TMainForm& f) { f.diagnostics(); }},
      {"rebuild", [](TMainForm& f) { f.rebuildDatabase(); }},
      {"users", [](TMainForm& f) { f.userList(); }},
      {"parameters", [](TMainForm& f) { f.programParameters(); }},
      {"verification", [](TMainForm& f) { f.verification(); }},
      {"controllers", [](TMainForm& f) { f.controllerList(); }},
      {"programs", [](TMainForm& f) { f.programTransmission(); }},
      {"setup", [](TMainForm& f) { f.setup(); }},
      {"clock", [](TMainForm& f) { f.controllerClock(); }},
      {"buffer", [](TMainForm& f) { f.bufferClearing(); }},
  };
  for (const int level : {int(shell::kOperator), int(shell::kAdministrator)}) {
    session_.level = level;
    auto f = form();
    f->showForLevel();
    const bool admin = level > shell::kOperator;
    for (const auto& a : actions) {
      SCOPED_TRACE(std::string(a.what) + (admin ? " as administrator" : " as operator"));
      dialogs_.clear();
      reached_ = 0;
      opened_.clear();
      a.act(*f);
      const auto diags = f->findChildren<shell::TFrmDiags*>();
      // Hooks, registry openings and diagnostics windows are summed: an administrator reaches
      // exactly one of them per action, an operator none.
      EXPECT_EQ(reached_ + opened_.size() + diags.size(), admin ? 1u : 0u);
      EXPECT_EQ(dialogs_.texts(), admin ? QStringList{} : QStringList{shell::permissions::refusalText()});
      EXPECT_TRUE(dm_->Tab_logger->active());
      // The diagnostics window is deleted so the next action counts from zero.
      qDeleteAll(diags);
    }
  }
}

TEST_F(MainFormTest, ParametersCloseTheDatabaseAroundTheirWindowAndApplyTheSerialOptionsAfter) {
  session_.level = shell::kAdministrator;
  auto& link = kwzlink::ControllerLink::instance();
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    auto f = form();
    // The link is a single shared object, so its driver and the option are reset before each pass.
    link.alternativeDriver = false;
    settings().setNumber(S::AlternativePort, 0);
    parametersThrow_ = fails;
    databaseOpenInside_ = true;
    dialogs_.clear();
    f->programParameters();
    EXPECT_FALSE(databaseOpenInside_);
    // The logger table is open again after the window, also when the window threw.
    EXPECT_TRUE(dm_->Tab_logger->active());  // open again, also after a failure
    // The option the window stored is carried to the link after the window closes.
    EXPECT_TRUE(link.alternativeDriver);
    EXPECT_EQ(dialogs_.texts(), fails ? QStringList{"okno parametrów"} : QStringList{});
  }
  // The shared link is put back for the tests that follow.
  link.alternativeDriver = false;
}

TEST_F(MainFormTest, WindowsJoinThroughTheRegistry) {
  session_.level = shell::kAdministrator;
  addController();
  // This page is passed as the argument when "Produkty" opens the names window.
  namesPage_ = TMainForm::AdditionalRecords;
  auto f = form();
  f->showForLevel();
  const struct {
    const char* name;
    Window window;
    int argument;
  } entries[] = {
      {"sb_Procesy", Window::Processes, 0},
      {"sb_odczyt", Window::Reading, 0},
      {"sb_monitor", Window::Monitor, 0},
      {"SB_Dopisz_Naz_Pro", Window::ProcessNames, TMainForm::AdditionalRecords},
      {"sb_Archiwum", Window::Archive, 0},
      {"act_Sterowniki", Window::Controllers, 0},
      {"act_TransmisjaProgramow", Window::Programs, 0},
      {"act_Setup", Window::Setup, 0},
      {"act_Zegar", Window::Clock, 0},
      {"act_KasowanieBufora", Window::BufferClearing, 0},
      {"act_Weryfikacja", Window::Verification, 0},
      {"act_Przebudowa", Window::Rebuild, 0},
  };
  const auto enabled = [&](const char* name) {
    if (auto* b = f->findChild<QToolButton*>(QString::fromLatin1(name))) return b->isEnabled();
    return f->findChild<QAction*>(QString::fromLatin1(name))->isEnabled();
  };
  // Nothing is registered yet, so every entry starts disabled.
  for (const auto& e : entries) EXPECT_FALSE(enabled(e.name)) << e.name;
  for (const auto& e : entries) registerWindow(e.window);
  // Reads the registry again; the freshly registered windows become available.
  f->refreshAvailability();
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(enabled(e.name));
    opened_.clear();
    if (auto* b = f->findChild<QToolButton*>(QString::fromLatin1(e.name)))
      b->click();
    else
      f->findChild<QAction*>(QString::fromLatin1(e.name))->trigger();
    // Each control opens exactly its own window, with its argument.
    EXPECT_EQ(opened_, (QList<std::pair<Window, int>>{{e.window, e.argument}}));
  }
  // "Produkty" cancelled opens nothing.
  namesPage_.reset();
  opened_.clear();
  f->productsClicked();
  EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(MainFormTest, MonitorWarnsWithoutControllersAndIsNotOpenedTwice) {
  const QString warning = QStringLiteral(
      "UWAGA: brak zarejestrowanych sterowników !\r\n"
      "Dodaj sterowniki w MENU->USTAWIENIA->STEROWNIKI");
  const struct {
    bool controllers;
    bool showing;
    QStringList texts;
    int opens;
  } cases[] = {
      {false, false, {warning}, 0},
      {true, true, {}, 0},
      {true, false, {}, 1},
  };
  auto f = form();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.controllers << c.showing);
    // A controller is added once and stays for the later cases.
    if (c.controllers && dm_->Tab_logger->isEmpty()) addController();
    // Each case registers the monitor again with its own answer to whether it is already up.
    registerWindow(Window::Monitor, [&c] { return c.showing; });
    dialogs_.clear();
    opened_.clear();
    f->monitorClicked();
    EXPECT_EQ(dialogs_.texts(), c.texts);
    EXPECT_EQ(opened(Window::Monitor), c.opens);
  }
}

TEST_F(MainFormTest, AWindowUpFromABusyButtonHoldsBackTheMonitorUntilItCloses) {
  addController();
  registerWindow(Window::Monitor);
  namesPage_ = TMainForm::ByProgramNumber;
  const struct {
    Window window;
    void (TMainForm::*click)();
  } buttons[] = {
      {Window::Processes, &TMainForm::processesClicked},
      {Window::Reading, &TMainForm::readingClicked},
      {Window::ProcessNames, &TMainForm::productsClicked},
      {Window::Archive, &TMainForm::archiveClicked},
  };
  auto f = form();
  for (const auto& b : buttons) {
    SCOPED_TRACE(static_cast<int>(b.window));
    bool busyInside = false;
    int monitorWhileUp = -1;
    // The opener ticks while its window is up, asking for the monitor; the monitor must not open
    // while the form is busy.
    windows_.add(b.window, [&](QWidget*, int) {
      busyInside = f->busy();
      settings().setNumber(S::OpenMonitorAtNextTick, 1);
      f->TimerMainWolnyTimer();
      monitorWhileUp = opened(Window::Monitor);
    });
    opened_.clear();
    (f.get()->*b.click)();
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(monitorWhileUp, 0);
    EXPECT_FALSE(f->busy());
    // The request is still pending after the window closes, so the next tick can act on it.
    EXPECT_TRUE(settings().flag(S::OpenMonitorAtNextTick));
    f->TimerMainWolnyTimer();
    // The opening is queued, so it happens only once the posted calls are delivered.
    QCoreApplication::sendPostedEvents(f.get(), QEvent::MetaCall);
    EXPECT_EQ(opened(Window::Monitor), 1);
    // The request is cleared once the monitor has opened.
    EXPECT_FALSE(settings().flag(S::OpenMonitorAtNextTick));
  }
}

TEST_F(MainFormTest, DailyBackupRunsOnceInItsMinuteWithoutQuestions) {
  setDailyBackup(14, 30);
  auto f = form();
  f->showForLevel();
  tickEvery5s(*f, at(2024, 3, 1, 14, 29, 0), 150);  // 14:29:00 .. 14:31:30, twelve ticks in 14:30
  ASSERT_EQ(backups_.size(), 1);
  const Backup& b = backups_.first();
  EXPECT_EQ(b.dir, QStringLiteral("/kopie"));
  EXPECT_EQ(b.params, QStringLiteral("-r %1"));
  EXPECT_EQ(b.program, QStringLiteral("kopia"));
  // During the copy the running flag is set and the mode reads 0, so no further tick starts a
  // second copy; mode 3 comes back afterwards.
  EXPECT_TRUE(b.runningFlag);
  EXPECT_EQ(b.modeDuring, 0);
  EXPECT_EQ(b.when, at(2024, 3, 1, 14, 30));
  EXPECT_EQ(settings().number(S::BackupMode), 3);
  EXPECT_FALSE(session_.backupRunning);
  // The last copy is stamped with its minute, which keeps the remaining ticks of 14:30 from
  // starting another.
  EXPECT_EQ(session_.lastBackup, at(2024, 3, 1, 14, 30));
  // And again the next day.
  tickEvery5s(*f, at(2024, 3, 2, 14, 30, 0), 55);
  EXPECT_EQ(backups_.size(), 2);
  EXPECT_TRUE(dialogs_.texts().isEmpty());
  EXPECT_EQ(events(TMainForm::kEventBackupMade), 2);
}

TEST_F(MainFormTest, AFailedBackupGivesTheModeBackAndIsNotRepeatedInTheMinute) {
  const struct {
    Copy copy;
    QStringList texts;
  } cases[] = {
      {Copy::Fails, {kBackupFailed}},
      {Copy::Throws, {kBackupFailed, kTimerError}},
  };
  setDailyBackup(14, 30);
  auto f = form();
  f->showForLevel();
  // Each case runs on its own day, so the earlier case's minute does not hold back the next.
  int day = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.copy));
    copy_ = c.copy;
    backups_.clear();
    dialogs_.clear();
    tickEvery5s(*f, at(2024, 3, day++, 14, 30, 0), 55);
    // One attempt in the twelve ticks of the minute, even when it fails.
    EXPECT_EQ(backups_.size(), 1);
    EXPECT_EQ(settings().number(S::BackupMode), 3);
    EXPECT_FALSE(session_.backupRunning);
    // A thrown copy shows both the backup failure and the timer error.
    EXPECT_EQ(dialogs_.texts(), c.texts);
    // Nobody at the station waits to click them away.
    for (const auto& shown : dialogs_.shown()) EXPECT_TRUE(shown.notice) << qPrintable(shown.text);
    EXPECT_TRUE(f->timer()->isActive());
  }
  EXPECT_EQ(events(TMainForm::kEventBackupFailed), 2);
}

TEST_F(MainFormTest, AFailingTickIsShownAndTheTimerGoesOn) {
  addController();
  // The monitor's opener throws inside the queued call the tick posts.
  windows_.add(Window::Monitor, [](QWidget*, int) { throw std::runtime_error("monitor"); });
  auto f = form();
  f->showForLevel();
  settings().setNumber(S::OpenMonitorAtNextTick, 1);
  f->TimerMainWolnyTimer();
  QCoreApplication::sendPostedEvents(f.get(), QEvent::MetaCall);
  // The fault is shown once as the timer error, and the window and the timer carry on.
  EXPECT_EQ(dialogs_.texts(), QStringList{kTimerError});
  EXPECT_TRUE(f->timer()->isActive());
  EXPECT_TRUE(f->isVisible());
}

TEST_F(MainFormTest, TheEndOfTheSessionClosesTheWindowAtTheNextTick) {
  auto f = form();
  f->showForLevel();
  // A plain tick leaves the window up.
  f->TimerMainWolnyTimer();
  EXPECT_TRUE(f->isVisible());
  session_.endOfSession = true;
  f->TimerMainWolnyTimer();
  EXPECT_FALSE(f->isVisible());
  EXPECT_FALSE(f->timer()->isActive());
  StationState written;
  // Closing writes setpro.dat marked as properly closed.
  ASSERT_TRUE(written.load(dir_.path(QStringLiteral("setpro.dat"))));
  EXPECT_TRUE(written.closedProperly);
}

// A click while the session ends (or after the window closed) opens
// nothing: the window would be left up with no tick to close it, and the
// station would not end.
TEST_F(MainFormTest, NothingOpensOnceTheSessionIsEnding) {
  addController();
  registerWindow(Window::Monitor);
  registerWindow(Window::Reading);
  auto f = form();
  f->showForLevel();
  // With the session ending, clicks open nothing even before the tick closes the window.
  session_.endOfSession = true;
  f->monitorClicked();
  f->readingClicked();
  EXPECT_EQ(opened(Window::Monitor), 0);
  EXPECT_EQ(opened(Window::Reading), 0);
  f->TimerMainWolnyTimer();
  ASSERT_FALSE(f->isVisible());
  session_.endOfSession = false;
  // After the window has closed, a cleared end flag still opens nothing.
  f->monitorClicked();
  EXPECT_EQ(opened(Window::Monitor), 0) << "the window has closed";
}

TEST_F(MainFormTest, StartupPreparesTheLinkTheChartSettingsAndClearsOldDumps) {
  addChartSettings(QStringLiteral("Standard"));
  addChartSettings(QStringLiteral("Wędzenie"));
  addChartSettings(QStringLiteral("Parzenie"));
  session_.state.chartSettingsName = QStringLiteral("Wędzenie");
  // One dump 61 days old, one a day old and a file that is no dump; only the first is removed.
  const QString oldDump = registration::dumpFileName(clock_.now().addDays(-61), 2);
  const QString youngDump = registration::dumpFileName(clock_.now().addDays(-1), 2);
  for (const QString& name : {oldDump, youngDump, QStringLiteral("notatki.log")})
    testing_support::writeFile(dir_.path(name), "x");
  auto& link = kwzlink::ControllerLink::instance();
  // Marked as identified, so the test can see building the form clears it.
  link.identityCache.mark(4, QStringLiteral("TYP: pvx372"));
  // Set to 1 so the values checked after construction can only come from the form.
  link.ReplyUnit = 1;
  link.SettleDelay = 1;
  link.FlushDelay = 1;
  link.tdzThawingMode = false;
  // The stored thawing mode is carried to the link when the form is built.
  settings().setNumber(S::TdzThawingMode, 1);

  auto f = form();
  EXPECT_EQ(dm_->Tab_UstawWykres->text(QStringLiteral("Nazwa")), QStringLiteral("Wędzenie"));
  EXPECT_FALSE(link.identityCache.entry(4).identified);
  EXPECT_EQ(link.ReplyUnit.load(), 1500);
  EXPECT_EQ(link.SettleDelay.load(), 450);
  EXPECT_EQ(link.FlushDelay.load(), 200);
  EXPECT_TRUE(link.tdzThawingMode);
  EXPECT_FALSE(QFile::exists(dir_.path(oldDump)));
  EXPECT_TRUE(QFile::exists(dir_.path(youngDump)));
  EXPECT_TRUE(QFile::exists(dir_.path(QStringLiteral("notatki.log"))));

  // "Przerwij" of a progress window reaches the link through this window.
  link.InterruptRequest = false;
  // A cancel posted to the main window sets the link's interrupt request once the posted events
  // are delivered.
  postMessage(f.get(), msg::ProgressCancel);
  QCoreApplication::sendPostedEvents(f.get());
  EXPECT_TRUE(link.InterruptRequest.load());
  // The shared link is put back for the tests that follow.
  link.InterruptRequest = false;
  link.tdzThawingMode = false;
}

TEST_F(MainFormTest, ClosingWritesBothStationFilesAndShowsAFailedWrite) {
  addChartSettings(QStringLiteral("Standard"));
  addChartSettings(QStringLiteral("Wędzenie"));
  const struct {
    const char* blocked;  // a folder in the way of this file
    bool stateWritten, settingsWritten;
  } cases[] = {
      {nullptr, true, true},
      {"setpro.dat", false, true},
      {"syscnf.dat", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocked ? c.blocked : "none");
    // A new start-up folder in each case, so a folder left by one case does not block the next.
    testing_support::TempDir startup;
    session_.startupDirectory = startup.path();
    session_.state = StationState{};
    session_.state.chartSettingsName = QStringLiteral("Standard");
    if (c.blocked) {
      // A folder with the file's name stops that file from being written.
      ASSERT_TRUE(QDir(startup.path()).mkdir(QString::fromLatin1(c.blocked)));
    }
    settings().setNumber(S::BackupHour, 14);
    dialogs_.clear();
    auto f = form();
    f->showForLevel();
    // Moves the chart settings to "Wędzenie", the name closing stores in the state file.
    ASSERT_TRUE(dm_->Tab_UstawWykres->locate({QStringLiteral("Nazwa")}, {QStringLiteral("Wędzenie")}));
    f->close();

    StationState state;
    EXPECT_EQ(state.load(startup.path(QStringLiteral("setpro.dat"))), c.stateWritten);
    if (c.stateWritten) {
      EXPECT_TRUE(state.closedProperly);
      EXPECT_EQ(state.chartSettingsName, QStringLiteral("Wędzenie"));
    }
    StationSettings written;
    EXPECT_EQ(written.load(startup.path(QStringLiteral("syscnf.dat"))).ok(), c.settingsWritten);
    if (c.settingsWritten) {
      EXPECT_EQ(written.number(S::BackupHour), 14);
    }
    if (c.blocked) {
      ASSERT_EQ(dialogs_.texts().size(), 1);
      // The message starts with the name of the file that could not be written.
      EXPECT_TRUE(dialogs_.texts().first().startsWith(QStringLiteral("Nie zapisano pliku \"%1\": ").arg(c.blocked)))
          << dialogs_.texts().first().toStdString();
    } else {
      EXPECT_TRUE(dialogs_.texts().isEmpty());
    }
    // The session's state is marked closed properly even when its file could not be written.
    EXPECT_TRUE(session_.state.closedProperly);
  }
}

TEST(AboutBox, TextsAndTheContactMailAddress) {
  testing_support::TempDir dir;
  const QString ini = dir.path(QStringLiteral("wkwz.ini"));
  // With no ini file the default contact address is used.
  EXPECT_EQ(shell::TAboutBox::contactSetting(ini), QStringLiteral("kwz@example.org"));
  {
    QSettings settings(ini, QSettings::IniFormat);
    // The scope ends the QSettings object so the value is written before it is read back.
    settings.setValue(QStringLiteral("OProgramie/Kontakt"), QStringLiteral("serwis@zaklad.pl"));
  }
  EXPECT_EQ(shell::TAboutBox::contactSetting(ini), QStringLiteral("serwis@zaklad.pl"));

  shell::TAboutBox box(nullptr, QStringLiteral("serwis@zaklad.pl"));
  EXPECT_EQ(box.windowTitle(), QStringLiteral("o programie ..."));
  EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("Version"))->text(), QStringLiteral(" Wersja 1.18 "));
  EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("Maker"))->text(), QStringLiteral("Zespół KWZ"));
  EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("OKButton"))->text(), QStringLiteral("Zamknij"));
  EXPECT_EQ(box.mailUrl().toString(), QStringLiteral("mailto:serwis@zaklad.pl"));
  // An address can bring no subject, copy or attachment of its own.
  const shell::TAboutBox tricked(nullptr, QStringLiteral("a@b.pl?attach=/etc/passwd&cc=x@y.pl"));
  // The whole text becomes the path, so no query part reaches the mail address.
  EXPECT_TRUE(tricked.mailUrl().query().isEmpty());
  EXPECT_EQ(tricked.mailUrl().path(), QStringLiteral("a@b.pl?attach=/etc/passwd&cc=x@y.pl"));
}

}  // namespace

// The monitor opened by the timer stays up for hours in its own event loop.
// The timer's own ticks (not calls of the tick from the test) must go on
// meanwhile: the daily backup is made with the monitor up, and the end of
// the session closes the monitor first and then the main window.
TEST_F(MainFormTest, TheTimerGoesOnWhileTheMonitorItOpenedIsUp) {
  addController();
  setDailyBackup(14, 30);
  // Two seconds before the daily copy's minute.
  clock_.setNow(at(2024, 3, 1, 14, 29, 58));
  auto f = form();
  f->showForLevel();
  // A 1 ms interval lets the timer's own ticks, not direct calls, drive the test.
  f->timer()->setInterval(1);
  bool monitorUp = false;
  int backupsWhileUp = -1;
  // The monitor runs its own modal loop, as the real window does, while the main timer keeps
  // ticking.
  windows_.add(Window::Monitor, [&](QWidget* owner, int) {
    QDialog monitor(owner);
    monitor.setModal(true);
    // On the fault the loop would never end: the test fails instead.
    QTimer::singleShot(2000, &monitor, &QDialog::reject);
    QTimer watch;
    // Moves the clock into 14:30 so the daily copy falls due, and ends the session once a copy has
    // been recorded.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      clock_.setNow(at(2024, 3, 1, 14, 30, 5));
      if (!backups_.isEmpty()) session_.endOfSession = true;
    });
    watch.start(1);
    monitorUp = true;
    monitor.exec();
    // Read after exec() returns, so it counts the copies made while the monitor was up.
    backupsWhileUp = static_cast<int>(backups_.size());
  });
  settings().setNumber(S::OpenMonitorAtNextTick, 1);
  // Runs until the main window hides, which comes only after the monitor has closed.
  runEventsUntil([&] { return !f->isVisible(); });
  EXPECT_TRUE(monitorUp);
  EXPECT_EQ(backupsWhileUp, 1);
  EXPECT_TRUE(session_.endOfSession);
  EXPECT_FALSE(f->isVisible());
}
