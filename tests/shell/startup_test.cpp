// The main program's start: the verification question after a bad end, the
// flag kept "not closed properly" on disk for the whole run, the login's
// outcomes, "/AUTOSTART", the autostart entry, the order of the end of the
// run, and the database check itself.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "common/archivesettings.h"
#include "common/dialogs.h"
#include "common/stationsettings.h"
#include "common/stationstate.h"
#include "store/tableutil/checktables.h"
#include "shell/messageboxdialogs.h"
#include "shell/session.h"
#include "shell/tformoknostartowe.h"
#include "shell/windowregistry.h"
#include "store/module/datamodule1.h"
#include "tests/support/testdirs.h"

using shell::Startup;
using Outcome = shell::Startup::Outcome;

namespace {

bool startWindowShowing() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<shell::TFormOknoStartowe*>(w) && w->isVisible()) return true;
  return false;
}

bool startWindowExists() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<shell::TFormOknoStartowe*>(w)) return true;
  return false;
}

// One station: its start-up directory, alias registry and autostart
// directory in a fresh temporary folder, the dialogs scripted, and what the
// start-up asked of the parts around it.
struct Station {
  testing_support::TempDir dir;
  ScriptedDialogs dialogs;
  std::optional<ScopedDialogs> scoped{std::in_place, &dialogs};
  shell::Session session;
  shell::WindowRegistry windows;

  int loginLevel = 50;
  int logins = 0;
  bool startWindowDuringLogin = false;
  bool startWindowDuringModules = false;
  int verifications = 0;
  // What the stand-in check finds: "RAPORT WERYFIKACJI" as a failure when set.
  bool checkFindsDamage = false;
  bool moduleOpenDuringVerification = false;
  std::optional<bool> askedPassword;
  std::optional<store::StoreError> moduleFails;
  QPointer<QWidget> mainWindow;
  int shown = 0;
  std::function<void()> onStopWorkers;
  std::function<void()> onMainWindowGone;

  std::unique_ptr<Startup> startup;

  QString file(const QString& name) const { return dir.path(name); }
  QString autostartEntry() const { return dir.path(QStringLiteral("config/autostart/wkwz.desktop")); }

  void writeSettings(const std::function<void(StationSettings&)>& edit) {
    StationSettings s;
    edit(s);
    ASSERT_TRUE(s.save(file(QString::fromLatin1(StationSettings::kFileName))));
  }
  void writeState(bool closedProperly) {
    StationState st;
    st.closedProperly = closedProperly;
    ASSERT_TRUE(st.save(file(QString::fromLatin1(StationState::kFileName))));
  }
  std::optional<bool> flagOnDisk() const {
    StationState st;
    if (!st.load(file(QString::fromLatin1(StationState::kFileName)))) return std::nullopt;
    return st.closedProperly;
  }

  Startup::Seams seams(bool realVerification = false) {
    Startup::Seams s;
    s.login = [this](shell::Session&) {
      ++logins;
      startWindowDuringLogin = startWindowShowing();
      return loginLevel;
    };
    if (!realVerification)
      s.verifyDatabase = [this](shell::Session& session, const QString&) {
        ++verifications;
        moduleOpenDuringVerification = session.dataModule != nullptr;
        store::tableutil::CheckReport report;
        if (checkFindsDamage) report.failure = QStringLiteral("RAPORT WERYFIKACJI");
        return report;
      };
    s.makeDataModule = [this](store::DataModuleOptions o) -> std::unique_ptr<store::TDataModule1> {
      startWindowDuringModules = startWindowShowing();
      askedPassword = o.askAdministratorPassword;
      if (moduleFails) throw *moduleFails;
      o.askAdministratorPassword = false;  // no password typed in tests
      return std::make_unique<store::TDataModule1>(std::move(o));
    };
    s.makeMainWindow = [this](shell::Session&, shell::WindowRegistry&) {
      auto* w = new QWidget;
      QObject::connect(w, &QObject::destroyed, [this] {
        if (onMainWindowGone) onMainWindowGone();
      });
      mainWindow = w;
      return w;
    };
    s.showMainWindow = [this](QWidget* w) {
      ++shown;
      w->show();
    };
    s.stopWorkers = [this] {
      if (onStopWorkers) onStopWorkers();
    };
    return s;
  }

  Outcome start(const QStringList& arguments = {}, bool realVerification = false) {
    Startup::Options o;
    o.directory = dir.path();
    o.arguments = arguments;
    o.aliasFile = file(QStringLiteral("aliasy.ini"));
    o.program = QStringLiteral("/opt/kwz/wkwz");
    o.autostartEntry = autostartEntry();
    startup = std::make_unique<Startup>(session, windows, o, seams(realVerification));
    return startup->run();
  }
};

enum class LastRun { ClosedProperly, NotClosed, NoFile };

TEST(Startup, AfterABadEndTheVerificationIsOfferedOnlyWithTheOptionOn) {
  const struct {
    bool optionOn;
    LastRun last;
    QStringList arguments;
    Dialogs::Answer answer;
    bool asked;
    bool verified;
    bool reported;  // in a box; otherwise only in the station's log
    bool damage = false;
  } cases[] = {
      {true, LastRun::NotClosed, {}, Dialogs::Answer::Yes, true, true, true},
      {true, LastRun::NotClosed, {}, Dialogs::Answer::Yes, true, true, true, true},
      {true, LastRun::NoFile, {}, Dialogs::Answer::Yes, true, true, true},
      {true, LastRun::NotClosed, {}, Dialogs::Answer::No, true, false, false},
      {true, LastRun::ClosedProperly, {}, Dialogs::Answer::Yes, false, false, false},
      {false, LastRun::NotClosed, {}, Dialogs::Answer::Yes, false, false, false},
      {false, LastRun::NoFile, {}, Dialogs::Answer::Yes, false, false, false},
      {false, LastRun::ClosedProperly, {}, Dialogs::Answer::Yes, false, false, false},
      // Nobody is there to answer under "/AUTOSTART": the check runs by
      // itself and nothing waits for a click; what it found is told without
      // waiting, a sound database only logged.
      {true, LastRun::NotClosed, {QStringLiteral("/AUTOSTART")}, Dialogs::Answer::Yes, false, true, false},
      {true, LastRun::NotClosed, {QStringLiteral("/AUTOSTART")}, Dialogs::Answer::Yes, false, true, true, true},
      {false, LastRun::NotClosed, {QStringLiteral("/AUTOSTART")}, Dialogs::Answer::Yes, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "option " << c.optionOn << ", last run " << static_cast<int>(c.last) << ", "
                                      << c.arguments.join(' ').toStdString() << ", answer "
                                      << static_cast<int>(c.answer));
    Station st;
    // The option's byte holds 0 for "verify".
    st.writeSettings(
        [&](StationSettings& s) { s.setNumber(StationSettings::NoVerifyAfterBadEnd, c.optionOn ? 0 : 1); });
    if (c.last != LastRun::NoFile) st.writeState(c.last == LastRun::ClosedProperly);
    st.dialogs.script({c.answer});
    st.checkFindsDamage = c.damage;

    ASSERT_EQ(st.start(c.arguments), Outcome::Run);
    EXPECT_EQ(st.dialogs.texts().contains(Startup::verificationQuestion()), c.asked);
    EXPECT_EQ(st.verifications, c.verified ? 1 : 0);
    store::tableutil::CheckReport expected;
    if (c.damage) expected.failure = QStringLiteral("RAPORT WERYFIKACJI");
    EXPECT_EQ(st.dialogs.texts().contains(expected.text()), c.reported);
    // The check is in the event log once the database is open: 0 sound, 2 not.
    ASSERT_TRUE(st.session.dataModule);
    const QVariant logged = st.session.dataModule->database().scalar(
        QStringLiteral("SELECT st FROM ev_prog WHERE ev = ?"), {store::tableutil::CheckReport::kEvent});
    EXPECT_EQ(logged.isValid(), c.verified);
    if (c.verified) {
      EXPECT_EQ(logged.toInt(), c.damage ? 2 : 0);
    }
    // The database is checked before the data module opens it.
    EXPECT_FALSE(st.moduleOpenDuringVerification);
    // Whatever the last run left, this one is "not closed properly" on disk
    // until its main window closes: a kill now is seen at the next start.
    EXPECT_EQ(st.flagOnDisk(), std::optional<bool>(false));
  }
}

TEST(Startup, AKilledRunIsCheckedAtTheNextStart) {
  Station st;
  st.dialogs.script({Dialogs::Answer::No});
  ASSERT_EQ(st.start({}, true), Outcome::Run);  // first start: no station files
  ASSERT_TRUE(st.session.dataModule);
  st.startup.reset();  // the run is killed: no close through the main window
  st.dialogs.clear();

  st.dialogs.script({Dialogs::Answer::Yes});
  ASSERT_EQ(st.start({}, true), Outcome::Run);
  const QStringList texts = st.dialogs.texts();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[0], Startup::verificationQuestion());
  // The check of the database the first run made, table by table.
  EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Sprawdzanie bazy danych zakończone.\r\nSprawdzone tabele: ")))
      << texts[1].toStdString();
  EXPECT_TRUE(texts[1].endsWith(QStringLiteral("uszkodzone: 0, naprawione: 0."))) << texts[1].toStdString();
}

TEST(Startup, TheLoginDecidesHowTheRunEnds) {
  const struct {
    int level;
    Outcome outcome;
    int exitCode;
    bool flagOnDisk;
    bool administrator;
  } cases[] = {
      // Cancelled: ends cleanly, recorded as closed properly.
      {0, Outcome::Cancelled, 0, true, false},
      // The users table could not be searched: the flag stays as the start
      // wrote it, so the next start counts this run as a bad end.
      {-1, Outcome::LoginFailed, 1, false, false},
      {50, Outcome::Run, 0, false, false},
      {250, Outcome::Run, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Station st;
    st.writeState(true);
    st.loginLevel = c.level;
    const Outcome outcome = st.start();
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(Startup::exitCode(outcome), c.exitCode);
    EXPECT_EQ(st.logins, 1);
    EXPECT_EQ(st.flagOnDisk(), std::optional<bool>(c.flagOnDisk));
    EXPECT_EQ(st.shown, c.outcome == Outcome::Run ? 1 : 0);
    if (c.outcome == Outcome::Run) {
      EXPECT_EQ(st.session.level, c.level);
      EXPECT_EQ(st.session.administrator, c.administrator);
    }
    // The start window was up while the data was opened and is gone once
    // the login comes (it stays on top and would hide the dialog).
    EXPECT_TRUE(st.startWindowDuringModules);
    EXPECT_FALSE(st.startWindowDuringLogin);
    EXPECT_FALSE(startWindowExists());
    // The administrator's first password is the login's question, never
    // the data module's as well.
    EXPECT_EQ(st.askedPassword, std::optional<bool>(false));
  }
}

TEST(Startup, AutostartSkipsTheLoginAndOpensTheMonitorAtLevelOne) {
  for (const QString& arg : {QStringLiteral("/AUTOSTART"), QStringLiteral("/autostart")}) {
    SCOPED_TRACE(arg.toStdString());
    Station st;
    ASSERT_EQ(st.start({arg}), Outcome::Run);
    EXPECT_EQ(st.logins, 0);
    EXPECT_EQ(st.session.level, shell::kViewOnly);
    EXPECT_FALSE(st.session.administrator);
    ASSERT_TRUE(st.session.dataModule);
    EXPECT_TRUE(st.session.dataModule->settings().flag(StationSettings::OpenMonitorAtNextTick));
    // Nobody may be there to type the administrator's first password.
    EXPECT_EQ(st.askedPassword, std::optional<bool>(false));
    EXPECT_EQ(st.shown, 1);
    EXPECT_FALSE(startWindowExists());
  }
}

TEST(Startup, TheAutostartEntryFollowsTheOption) {
  for (const bool wanted : {true, false}) {
    SCOPED_TRACE(wanted);
    Station st;
    st.writeSettings([&](StationSettings& s) { s.setNumber(StationSettings::Autostart, wanted ? 1 : 0); });
    // An entry from before: rewritten or removed.
    QDir().mkpath(QFileInfo(st.autostartEntry()).absolutePath());
    testing_support::writeFile(st.autostartEntry(), "[Desktop Entry]\nExec=/old/wkwz\n");
    ASSERT_EQ(st.start(), Outcome::Run);
    ASSERT_EQ(QFileInfo::exists(st.autostartEntry()), wanted);
    if (!wanted) continue;
    const QString text = QString::fromUtf8(testing_support::readFile(st.autostartEntry()));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/kwz/wkwz\" /autostart\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nPath=") + st.session.startupDirectory + QLatin1Char('\n')));
  }
}

TEST(Startup, TheEndOfTheRunStopsTheWorkersBeforeTheWindowsAndTheData) {
  Station st;
  ASSERT_EQ(st.start(), Outcome::Run);
  QStringList order;
  st.onStopWorkers = [&] {
    order << QStringLiteral("workers");
    EXPECT_TRUE(st.session.dataModule);
    EXPECT_TRUE(st.mainWindow);
  };
  st.onMainWindowGone = [&] {
    order << QStringLiteral("window");
    EXPECT_TRUE(st.session.dataModule);
  };
  st.startup->finish();
  order << QStringLiteral("data");
  EXPECT_EQ(order, (QStringList{QStringLiteral("workers"), QStringLiteral("window"), QStringLiteral("data")}));
  EXPECT_EQ(st.session.dataModule, nullptr);
  EXPECT_EQ(st.session.dataModule2, nullptr);
}

TEST(Startup, DataThatCannotBeOpenedIsToldAndEndsTheStart) {
  Station st;
  st.writeState(true);
  st.moduleFails = store::StoreError(QStringLiteral("unable to open database file"));
  const Outcome outcome = st.start();
  EXPECT_EQ(outcome, Outcome::Failed);
  EXPECT_NE(Startup::exitCode(outcome), 0);
  EXPECT_EQ(st.logins, 0);
  EXPECT_EQ(st.shown, 0);
  EXPECT_EQ(st.dialogs.texts(),
            QStringList{QStringLiteral("Nie można otworzyć bazy danych:\r\nunable to open database file")});
  EXPECT_EQ(st.flagOnDisk(), std::optional<bool>(false));
  EXPECT_FALSE(startWindowExists());
}

TEST(Startup, AnUnattendedStartShowsItsWarningsWithoutWaiting) {
  shell::MessageBoxDialogs dialogs;
  dialogs.setUnattended(true);
  // Were the box modal, this closes it so the test fails instead of hanging.
  bool waited = false;
  QTimer::singleShot(0, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      waited = true;
      modal->close();
    }
  });
  dialogs.warning(QStringLiteral("Brak pliku arch_set.dat"));
  EXPECT_FALSE(waited);
  QMessageBox* shown = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) shown = box;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), QStringLiteral("Brak pliku arch_set.dat"));
  // The run still ends when the main window closes.
  EXPECT_FALSE(shown->testAttribute(Qt::WA_QuitOnClose));
  shown->close();
  QApplication::processEvents();  // let the guard run
  EXPECT_FALSE(waited);
}

// A database whose index of `broken` holds another index's entries.
void makeDatabase(const QString& file, const QString& broken) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA synchronous = OFF")));
    for (const char* table : {"oper", "logger", "pro_name"}) {
      const QString t = QString::fromLatin1(table);
      ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE %1 (a TEXT, b INTEGER)").arg(t)));
      ASSERT_TRUE(q.exec(QStringLiteral("CREATE INDEX %1_a ON %1 (a)").arg(t)));
      ASSERT_TRUE(q.exec(QStringLiteral("CREATE INDEX %1_b ON %1 (b)").arg(t)));
      for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO %1 VALUES ('%1%2', %2)").arg(t).arg(i)));
    }
    if (!broken.isEmpty()) {
      auto root = [&](const QString& index) {
        q.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(index));
        q.next();
        return q.value(0).toInt();
      };
      const int a = root(broken + QStringLiteral("_a")), b = root(broken + QStringLiteral("_b"));
      ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA writable_schema = ON")));
      ASSERT_TRUE(q.exec(QStringLiteral("UPDATE sqlite_master SET rootpage = -1 WHERE name = '%1_a'").arg(broken)));
      ASSERT_TRUE(
          q.exec(QStringLiteral("UPDATE sqlite_master SET rootpage = %2 WHERE name = '%1_b'").arg(broken).arg(a)));
      ASSERT_TRUE(
          q.exec(QStringLiteral("UPDATE sqlite_master SET rootpage = %2 WHERE name = '%1_a'").arg(broken).arg(b)));
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("make"));
}

TEST(Startup, TheDatabaseCheckRepairsTheDamagedTablesButLeavesOutTheUsers) {
  const struct {
    const char* broken;
    QStringList rebuilt;
  } cases[] = {
      {"", {}},
      {"logger", {QStringLiteral("logger")}},
      {"pro_name", {QStringLiteral("pro_name")}},
      {"oper", {}},  // the users table is not the check's business
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.broken);
    testing_support::TempDir dir;
    const QString file = dir.path(QStringLiteral("kwz.sqlite"));
    makeDatabase(file, QString::fromLatin1(c.broken));
    const auto report = store::tableutil::checkTables(dir.path());
    EXPECT_TRUE(report.failure.isEmpty()) << report.failure.toStdString();
    EXPECT_EQ(report.tables.size(), 2);
    QStringList rebuilt;
    for (const auto& t : report.tables) {
      if (t.rebuilt) rebuilt << t.table;
      EXPECT_TRUE(t.soundNow()) << t.table.toStdString();
      if (t.rebuilt) {
        EXPECT_TRUE(report.text().contains(t.table + QStringLiteral(": przebudowana, wierszy 20")));
      }
    }
    EXPECT_EQ(rebuilt, c.rebuilt);
    EXPECT_TRUE(report.ok());
    for (const auto& t : report.tables) {
      store::tableutil::TableUtility util(dir.path());
      EXPECT_EQ(util.verify(t.table).status, store::tableutil::Status::NoErrors);
    }
  }
  // Nothing to check is said, and no empty database is made.
  testing_support::TempDir dir;
  const auto missing = store::tableutil::checkTables(dir.path());
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(missing.text().startsWith(QStringLiteral("Nie można sprawdzić bazy danych:")));
  EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("kwz.sqlite"))));
}

}  // namespace

namespace {

// A new station gets the archiver's settings with its first start; a
// station whose file went missing is not given new ones behind its back.
TEST(Startup, ANewStationGetsTheArchiverSettingsAndAnOldOneKeepsItsGap) {
  {
    Station st;
    st.writeState(true);
    EXPECT_EQ(st.start(), Outcome::Run);
    ArchiveSettings s;
    ASSERT_TRUE(s.load(st.file(QString::fromLatin1(archfile::kFileName))));
    EXPECT_EQ(s.programDir, st.dir.path());
    EXPECT_EQ(s.tables, (QStringList{QStringLiteral("pro_main.db"), QStringLiteral("pro_data.db")}));
    EXPECT_EQ(s.daysToKeep, 365);
  }
  {
    Station st;
    st.writeState(true);
    st.writeSettings([](StationSettings&) {});
    EXPECT_EQ(st.start(), Outcome::Run);
    EXPECT_FALSE(QFileInfo::exists(st.file(QString::fromLatin1(archfile::kFileName))));
  }
}

}  // namespace
