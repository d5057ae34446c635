/*
 * Acts as an unattended operator for a soak run. fromEnvironment builds one from
 * KWZ_SOAK_OPERATOR, and the Dialogs it hands out log every box and answer it at once. start()
 * then gives it the window registry, the session and the main window, and schedules the first act.
 * Each act presses the main window's own buttons, polls with waitFor until the expected window
 * shows or a time limit runs out, drives that window, and calls finished, which schedules the next
 * act after a random pause. Every step goes through later, so it waits while Clock::inputDeferred
 * holds, and every event becomes one line of soak-operator.log.
 */
#include "app/soakoperator.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <array>
#include <functional>
#include <random>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/stationsettings.h"
#include "controllers/tform_proces_infd.h"
#include "controllers/tfrm_listasterow.h"
#include "controllers/tfrm_monitor.h"
#include "controllers/tfrm_procodczyt.h"
#include "controllers/tfrm_ustawsterow.h"
#include "link/controllerlink.h"
#include "processes/tfrm_procesy.h"
#include "processes/tfrm_uwagi.h"
#include "shell/session.h"
#include "shell/tmainform.h"
#include "shell/windowregistry.h"
#include "store/engine/dataset.h"
#include "store/engine/storeerror.h"
#include "store/module/datamodule1.h"

namespace app {

namespace {

// Joined to the current folder when fromEnvironment runs.
constexpr const char* kLogName = "soak-operator.log";
// The polling step of waitFor; a timeout is counted down in these steps, so 10000 ms means up to
// 51 looks.
constexpr int kLookMs = 200;
// How often a deferred step checks again whether input is allowed.
constexpr int kInputRetryMs = 20;
// A person presses "Zamknij" again when the monitor still says "Czekaj ...".
constexpr int kPressAgainMs = 11000;
// Rows of the process list looked through, from the newest, for one still running.
constexpr int kRowsLookedAt = 60;
// Backup mode "daily at a set time".
constexpr int kDailyBackup = 3;

// One line per event, each written whole in one call, so a killed run
// leaves whole lines: time, tag, text (and the caption, when there is one).
class Log {
 public:
  // The file is opened and closed for each line rather than held open.
  explicit Log(QString path) : path_(std::move(path)) {}

  void line(const QString& tag, const QString& text, const QString& caption = {}) {
    // The two-character line break is replaced first, so it becomes one " | " and not two.
    auto flat = [](QString t) {
      t.replace(QLatin1String("\r\n"), QLatin1String(" | "));
      t.replace(QLatin1Char('\n'), QLatin1String(" | "));
      t.replace(QLatin1Char('\r'), QLatin1String(" | "));
      t.replace(QLatin1Char('\t'), QLatin1Char(' '));
      return t;
    };
    // Fields are separated by tabs, and flat already turned tabs inside the text into spaces, so
    // each line always splits back into the same fields.
    QString out = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QLatin1Char('\t') +
                  tag + QLatin1Char('\t') + flat(text);
    if (!caption.isEmpty()) out += QLatin1Char('\t') + flat(caption);
    const QByteArray bytes = (out + QLatin1Char('\n')).toUtf8();
    // Only the append is locked; the line is built before, so the lock stays short and lines from
    // different callers never interleave.
    QMutexLocker lock(&mutex_);
    QFile f(path_);
    // If the file cannot be opened the line is dropped without any report.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(bytes);
  }

 private:
  QString path_;
  QMutex mutex_;
};

// Nobody waits at the screen: every box is written down and every question
// answered Yes at once.
class AnsweringDialogs final : public Dialogs {
 public:
  // Keeps a reference to the Log; in State the log is declared before the dialogs, so it is built
  // first and outlives them.
  explicit AnsweringDialogs(Log& log) : log_(log) {}

  void information(const QString& text, const QString& caption) override {
    log_.line(QStringLiteral("information"), text, caption);
  }
  void warning(const QString& text, const QString& caption) override {
    log_.line(QStringLiteral("warning"), text, caption);
  }
  void error(const QString& text, const QString& caption) override {
    log_.line(QStringLiteral("error"), text, caption);
  }
  bool askYesNo(const QString& text, const QString& caption) override {
    log_.line(QStringLiteral("question"), text, caption);
    return true;
  }
  Answer askYesNoCancel(const QString& text, const QString& caption) override {
    log_.line(QStringLiteral("question"), text, caption);
    return Answer::Yes;
  }
  // Even a question that defaults to No is answered Yes.
  bool askYesNoDefaultNo(const QString& text, const QString& caption) override {
    log_.line(QStringLiteral("question"), text, caption);
    return true;
  }
  // No text is ever given, so a caller sees the same result as a person who cancelled the prompt.
  std::optional<QString> askText(const QString& prompt, const QString& caption, bool) override {
    log_.line(QStringLiteral("text question"), prompt, caption);
    return std::nullopt;
  }

 private:
  Log& log_;
};

template <class W>
W* shownWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<W*>(w); t && t->isVisible()) return t;
  return nullptr;
}

// The order of kActs is the order of the rotation in act().
enum class Act { ReopenMonitor, Reading, ConnectionTest, Notes };
constexpr std::array<Act, 4> kActs = {Act::ReopenMonitor, Act::Reading, Act::ConnectionTest, Act::Notes};

}  // namespace

// A QObject so the timers can use it as their context: when State is destroyed, its pending single
// shots never fire.
struct SoakOperator::State : QObject {
  State(unsigned seed, int sessionNumber, const QString& logFile)
      : rng(seed), session(sessionNumber), log(logFile), dialogs(log) {}

  // Both ends are included, so uniform(1, 4) can return 1, 2, 3 or 4.
  int uniform(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
  // What a person does comes as input: a pause that holds input back holds
  // it back as well (a window opened there would stand in the pause's way
  // until it closed, which no click can do).
  void later(int ms, std::function<void()> fn) {
    // A step due while input is deferred is put off again every kInputRetryMs, so it runs only
    // once input flows again.
    QTimer::singleShot(ms, this, [this, fn = std::move(fn)]() mutable {
      if (Clock::inputDeferred()) later(kInputRetryMs, std::move(fn));
      else fn();
    });
  }
  // `then(true)` once `done` holds, `then(false)` when `timeoutMs` ran out first.
  void waitFor(std::function<bool()> done, int timeoutMs, std::function<void(bool)> then) {
    // done is checked at once, then every kLookMs: with a timeout of 10000 ms the checks fall at
    // 0, 200, ..., 10000 ms, and then(false) follows the last one. Deferred input stretches the
    // real time.
    if (done()) {
      then(true);
      return;
    }
    if (timeoutMs <= 0) {
      then(false);
      return;
    }
    later(kLookMs, [this, done = std::move(done), timeoutMs, then = std::move(then)]() mutable {
      waitFor(std::move(done), timeoutMs - kLookMs, std::move(then));
    });
  }
  // True before start(), once the main window is destroyed, or when the session reports its end;
  // then finished schedules nothing and the chain of acts stops.
  bool gone() const { return !main || !registry || !station || station->endOfSession; }
  void finished() {
    // The pause is drawn in whole seconds: with 8 to 20 it lasts 8000 to 20000 ms.
    if (!gone()) later(uniform(pauseMin, pauseMax) * 1000, [this] { act(); });
  }
  void problem(const QString& text) { log.line(QStringLiteral("problem"), text); }
  QWidget* owner() const {
    // A window opened for an act sits over the modal dialog already up, if there is one, rather
    // than behind it.
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : main.data();
  }

  void act();
  // The daily backup ("daily at a set time") is still to come today.
  bool beforeDailyBackup() const;
  void watchMonitor();
  void reopenMonitor();
  void reading();
  void connectionTest();
  void notes();

  std::mt19937 rng;
  int session = 0;
  Log log;
  AnsweringDialogs dialogs;
  // In seconds; KWZ_SOAK_OPERATOR_PAUSE can replace both.
  int pauseMin = 8;
  int pauseMax = 20;
  // Counts acts taken, which drives the rotation in act().
  int actions = 0;
  shell::WindowRegistry* registry = nullptr;
  shell::Session* station = nullptr;
  QPointer<shell::TMainForm> main;
  // Starts at -1, matching neither 0 nor 1, so the first look always writes a line.
  int monitorShown = -1;
  bool reopenOwed = false;  // its turn came before the daily backup
};

// False without a data module or in another backup mode. Otherwise the set time plus 60 s is
// compared with the time of day: with 14:30 this holds from midnight until 14:31:00.
bool SoakOperator::State::beforeDailyBackup() const {
  if (!station || !station->dataModule) return false;
  const StationSettings& s = station->dataModule->settings();
  if (s.number(StationSettings::BackupMode) != kDailyBackup) return false;
  const QTime after = QTime(s.number(StationSettings::BackupHour), s.number(StationSettings::BackupMinute)).addSecs(60);
  return QTime::currentTime() < after;
}

void SoakOperator::State::act() {
  if (gone()) return;
  // Each kind in its turn, so that even a short session meets several; the
  // session number shifts the turn, so that short sessions in a row meet all.
  Act next = kActs[static_cast<std::size_t>((session + actions++) % static_cast<int>(kActs.size()))];
  // Until the daily backup's minute has passed the monitor stays as
  // /AUTOSTART opened it: the backup must fall due with the monitor up as an
  // unattended station has it, not as a button reopened it.
  if (next == Act::ReopenMonitor && beforeDailyBackup()) {
    reopenOwed = true;
    next = kActs[static_cast<std::size_t>((session + actions++) % static_cast<int>(kActs.size()))];
  } else if (reopenOwed && !beforeDailyBackup()) {
    reopenOwed = false;
    next = Act::ReopenMonitor;
    // The owed reopen uses the count the line above took, so giving it back leaves the rotation
    // where it was.
    --actions;
  }
  switch (next) {
    case Act::ReopenMonitor:
      reopenMonitor();
      break;
    case Act::Reading:
      reading();
      break;
    case Act::ConnectionTest:
      connectionTest();
      break;
    case Act::Notes:
      notes();
      break;
  }
}

// Polls the registry once a second and logs only changes, and it keeps running for the life of
// State, even after gone() holds.
void SoakOperator::State::watchMonitor() {
  if (!registry) return;
  const int shown = registry->showing(shell::Window::Monitor) ? 1 : 0;
  if (shown != monitorShown)
    log.line(QStringLiteral("monitor"), shown ? QStringLiteral("shown") : QStringLiteral("closed"));
  monitorShown = shown;
  later(1000, [this] { watchMonitor(); });
}

void SoakOperator::State::reopenMonitor() {
  // The button is pressed through later, so it respects deferred input. Whether or not the monitor
  // shows within 15 s, the act ends with finished.
  auto openAgain = [this] {
    later(0, [this] {
      if (main) main->monitorClicked();
    });
    waitFor([this] { return registry && registry->showing(shell::Window::Monitor); }, 15000,
            [this](bool shown) {
              if (!shown) problem(QStringLiteral("the monitor did not open within 15 s of its button"));
              finished();
            });
  };
  // A QPointer reads null once the monitor is destroyed, and the poll below counts that as closed.
  QPointer<controllers::TFrm_monitor> monitor = shownWindow<controllers::TFrm_monitor>();
  if (!monitor) {
    log.line(QStringLiteral("action"), QStringLiteral("monitor opened (it was not open)"));
    openAgain();
    return;
  }
  log.line(QStringLiteral("action"), QStringLiteral("monitor closed and opened again"));
  monitor->requestClose();
  // Shared, because the poll lambda is moved on each step; it holds the ms since the last press
  // and goes back to 0 after each new press.
  auto sincePress = std::make_shared<int>(0);
  waitFor(
      [monitor, sincePress] {
        if (!monitor || !monitor->isVisible()) return true;
        *sincePress += kLookMs;
        if (*sincePress >= kPressAgainMs) {
          *sincePress = 0;
          monitor->requestClose();
        }
        return false;
      },
      40000,
      [this, openAgain](bool closed) {
        if (!closed) {
          problem(QStringLiteral("the monitor did not close within 40 s of Zamknij"));
          finished();
          return;
        }
        // A pause of 1 to 4 s between the monitor closing and its button being pressed again.
        later(uniform(1000, 4000), openAgain);
      });
}

void SoakOperator::State::reading() {
  // Only for the log line: whether the monitor was already up when this reading started.
  const bool monitorReads = registry->showing(shell::Window::Monitor);
  later(0, [this] {
    if (main) main->readingClicked();
  });
  waitFor([] { return shownWindow<controllers::TFrm_procOdczyt>() != nullptr; }, 10000,
          [this, monitorReads](bool) {
            QPointer<controllers::TFrm_procOdczyt> window = shownWindow<controllers::TFrm_procOdczyt>();
            if (!window) {
              problem(QStringLiteral("the reading window did not open"));
              finished();
              return;
            }
            const int count = static_cast<int>(window->listedControllers().size());
            // With no listed controllers, or one time in ten, all controllers are read; otherwise
            // 1 to count. The same index picks the combo box text for the log.
            const int index =
                count == 0 || chance(0.1) ? controllers::TFrm_procOdczyt::kAllControllers : uniform(1, count);
            window->choose(index);
            const auto* list = window->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
            const QString what = list ? list->itemText(index) : QString::number(index);
            const bool started = window->start();
            log.line(QStringLiteral("action"),
                     QStringLiteral("Transmisja: %1%2%3")
                         .arg(what, monitorReads ? QStringLiteral(", the monitor reading") : QString(),
                              started ? QString() : QStringLiteral(", not started")));
            if (!started) {
              window->close();
              finished();
              return;
            }
            // About one reading in three is cancelled 0.2 to 4 s after it starts, and only if the
            // window is still busy then.
            if (chance(0.35)) {
              later(uniform(200, 4000), [this, window] {
                if (!window || !window->busy()) return;
                log.line(QStringLiteral("interrupt"), QStringLiteral("Transmisja"));
                window->cancel();
              });
            }
            // The window is expected to close itself when the reading ends; after 300000 ms, the 5
            // min of the message, the reading is cancelled instead.
            waitFor([window] { return !window || !window->isVisible(); }, 300000,
                    [this, window](bool closed) {
                      if (!closed) {
                        problem(QStringLiteral("the reading window still reads after 5 min"));
                        if (window) window->cancel();
                      }
                      finished();
                    });
          });
}

void SoakOperator::State::connectionTest() {
  // Without a data module the act ends at once and the next one is scheduled.
  store::TDataModule1* dm = station->dataModule;
  if (!dm) return finished();
  // A controller of the line the monitor is using, if it is using one.
  struct Entry {
    int id;
    QString name;
    int port;
  };
  QList<Entry> all, busy;
  // The line the link currently uses: controllers on that port are preferred, so the test competes
  // with the monitor; otherwise any controller is picked.
  const int busyPort = kwzlink::ControllerLink::instance().Current.port;
  try {
    store::Dataset& t = *dm->Tab_logger;
    if (!t.active()) t.open();
    // The table's position is saved and restored, so the open windows keep their current row after
    // the scan.
    const store::Dataset::Bookmark at = t.bookmark();
    for (t.first(); !t.eof(); t.next()) {
      const Entry e{t.asInt(QStringLiteral("Id_numer")), t.text(QStringLiteral("NazwaSterow")),
                    t.asInt(QStringLiteral("Com"))};
      all.append(e);
      if (e.port == busyPort) busy.append(e);
    }
    t.gotoBookmark(at);
  } catch (const store::StoreError& e) {
    problem(QStringLiteral("the controller table could not be read: ") + e.text());
    return finished();
  }
  const QList<Entry>& from = busy.isEmpty() ? all : busy;
  if (from.isEmpty()) return finished();
  // An index from 0 to size - 1, so each controller in the chosen list is equally likely.
  const Entry chosen = from.at(uniform(0, static_cast<int>(from.size()) - 1));

  // Captured now as a QPointer: if that dialog closes before the step runs, the list opens over
  // the main window instead.
  QPointer<QWidget> over = owner();
  later(0, [this, over] {
    if (registry && (over || main)) registry->open(shell::Window::Controllers, over ? over.data() : main.data());
  });
  waitFor([] { return shownWindow<controllers::TFrm_ListaSterow>() != nullptr; }, 10000,
          [this, dm, chosen, busyPort](bool) {
            QPointer<controllers::TFrm_ListaSterow> list = shownWindow<controllers::TFrm_ListaSterow>();
            if (!list) {
              problem(QStringLiteral("the controller list did not open"));
              return finished();
            }
            try {
              // Moves the current row to the chosen controller, so that editCurrent edits it; if
              // this fails, the problem is logged and the current row is edited.
              dm->Tab_logger->locate({QStringLiteral("Id_numer")}, {chosen.id});
            } catch (const store::StoreError& e) {
              problem(QStringLiteral("the controller could not be found: ") + e.text());
            }
            later(0, [list] {
              if (list) list->editCurrent();
            });
            waitFor([] { return shownWindow<controllers::TFrm_UstawSterow>() != nullptr; }, 10000,
                    [this, list, chosen, busyPort](bool) {
                      QPointer<controllers::TFrm_UstawSterow> settings = shownWindow<controllers::TFrm_UstawSterow>();
                      if (!settings) {
                        problem(QStringLiteral("the controller settings did not open"));
                        if (list) list->reject();
                        return finished();
                      }
                      const bool started = settings->startTest();
                      log.line(QStringLiteral("action"),
                               QStringLiteral("connection test: %1 on COM%2%3%4")
                                   .arg(chosen.name)
                                   .arg(chosen.port)
                                   .arg(chosen.port == busyPort ? QStringLiteral(", the line the monitor is using")
                                                                : QString(),
                                        started ? QString() : QStringLiteral(", not started")));
                      // About three started tests in ten are cancelled through the progress window
                      // 0.1 to 2 s later, but only if that window is showing.
                      if (started && chance(0.3)) {
                        later(uniform(100, 2000), [this] {
                          if (auto* progress = shownWindow<controllers::TForm_Proces_Infd>()) {
                            log.line(QStringLiteral("interrupt"), QStringLiteral("connection test"));
                            progress->cancelPressed();
                          }
                        });
                      }
                      // Up to 60 s for the test to end; edits are then dropped and the list closed
                      // 300 ms later, so the settings window goes first.
                      waitFor([settings] { return !settings || !settings->testing(); }, 60000,
                              [this, settings, list](bool ended) {
                                if (!ended) problem(QStringLiteral("the connection test still runs after 60 s"));
                                if (settings) settings->cancelEdits();
                                later(300, [this, list] {
                                  if (list) list->reject();
                                  finished();
                                });
                              });
                    });
          });
}

void SoakOperator::State::notes() {
  later(0, [this] {
    if (main) main->processesClicked();
  });
  waitFor([] { return shownWindow<processes::TFrm_procesy>() != nullptr; }, 10000,
          [this](bool) {
            QPointer<processes::TFrm_procesy> list = shownWindow<processes::TFrm_procesy>();
            store::TDataModule1* dm = station ? station->dataModule : nullptr;
            if (!list || !dm) {
              problem(QStringLiteral("the process list did not open"));
              return finished();
            }
            // The newest process that has no end yet: one the controller still runs.
            QString lp, controller;
            try {
              store::Dataset& t = *dm->Tab_procmain;
              t.last();
              for (int n = 0; n < kRowsLookedAt && !t.isEmpty(); ++n) {
                if (t.isNull(QStringLiteral("KoniecDT"))) {
                  lp = t.text(QStringLiteral("Lp"));
                  controller = t.text(QStringLiteral("Nazwa_sterownika"));
                  break;
                }
                if (t.bof()) break;
                t.prior();
              }
            } catch (const store::StoreError& e) {
              problem(QStringLiteral("the process list could not be read: ") + e.text());
            }
            // No running process found, or the table could not be read: the list closes and the
            // act is logged as skipped.
            if (lp.isEmpty()) {
              log.line(QStringLiteral("skipped"), QStringLiteral("notes: no running process in the list"));
              list->reject();
              return finished();
            }
            later(0, [list] {
              if (list) list->openNotes();
            });
            waitFor(
                [] { return shownWindow<processes::TFrm_Uwagi>() != nullptr; }, 10000,
                [this, list, lp, controller](bool) {
                  QPointer<processes::TFrm_Uwagi> notes = shownWindow<processes::TFrm_Uwagi>();
                  if (!notes) {
                    problem(QStringLiteral("the notes window did not open"));
                    if (list) list->reject();
                    return finished();
                  }
                  // The soak may end that chamber's process now, so that its end is
                  // stored while the notes are being written.
                  log.line(QStringLiteral("notes"), notes->controllerText(), notes->windowTitle());
                  // Appends a line stamped with the current time to whatever the editor already
                  // holds.
                  notes->editor()->append(QStringLiteral("Obchód %1: komora sprawdzona.")
                                              .arg(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss"))));
                  // Written slowly: the process may end and be stored meanwhile.
                  later(uniform(15, 40) * 1000, [this, notes, list, lp, controller] {
                    if (!notes) return finished();
                    const bool saved = notes->save();
                    // The window's title names the row it edits.
                    log.line(QStringLiteral("action"), QStringLiteral("notes saved: %1 (looked for Lp %2 of %3)%4")
                                                           .arg(notes->windowTitle(), lp, controller,
                                                                saved ? QString() : QStringLiteral(", not saved")));
                    // The window is closed whether or not the save succeeded, and the list 300 ms
                    // later.
                    notes->accept();
                    later(300, [this, list] {
                      if (list) list->reject();
                      finished();
                    });
                  });
                });
          });
}

// The value is seed:session, for example 42:3. A missing or non-numeric part becomes 0, so 42
// alone means session 0; an empty or unset variable means no operator.
std::unique_ptr<SoakOperator> SoakOperator::fromEnvironment() {
  const QString value = qEnvironmentVariable("KWZ_SOAK_OPERATOR");
  if (value.isEmpty()) return nullptr;
  const QStringList parts = value.split(QLatin1Char(':'));
  const unsigned seed = parts.value(0).toUInt();
  const int session = parts.value(1).toInt();
  return std::unique_ptr<SoakOperator>(
      new SoakOperator(seed, session, QDir::current().filePath(QString::fromLatin1(kLogName))));
}

SoakOperator::SoakOperator(unsigned seed, int session, QString logFile)
    : s_(std::make_unique<State>(seed ^ (static_cast<unsigned>(session) * 2654435761u), session, logFile)) {
  // The pause is given as min-max in seconds, for example 2-5; it is accepted only with two parts,
  // min above 0 and max at least min, and otherwise 8-20 stays.
  const QStringList pause = qEnvironmentVariable("KWZ_SOAK_OPERATOR_PAUSE").split(QLatin1Char('-'));
  if (pause.size() == 2 && pause[0].toInt() > 0 && pause[1].toInt() >= pause[0].toInt()) {
    s_->pauseMin = pause[0].toInt();
    s_->pauseMax = pause[1].toInt();
  }
  s_->log.line(
      QStringLiteral("start"),
      QStringLiteral("session %1, seed %2, pid %3").arg(session).arg(seed).arg(QCoreApplication::applicationPid()));
}

SoakOperator::~SoakOperator() = default;

// Valid for as long as this object lives; main installs it before the start-up, so the start-up's
// boxes are answered and logged too.
Dialogs* SoakOperator::dialogs() { return &s_->dialogs; }

// Called only once a main window exists; until then the act chain and the monitor watch do not
// run.
void SoakOperator::start(shell::WindowRegistry& windows, shell::Session& session, QWidget* mainWindow) {
  s_->registry = &windows;
  s_->station = &session;
  s_->main = qobject_cast<shell::TMainForm*>(mainWindow);
  s_->watchMonitor();
  // The monitor opens at the main window's first tick; the first action comes after it.
  s_->later(s_->uniform(s_->pauseMin, s_->pauseMax) * 1000 + 6000, [this] { s_->act(); });
}

}  // namespace app
