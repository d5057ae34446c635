// The registration reading window against simulated controllers on a
// simulated line, with the real worker thread in virtual time, and its
// import of dump files into a real database.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <memory>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/shots_reading.h"
#include "controllers/tfrm_procodczyt.h"
#include "link/controllerlink.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "sim/line.h"
#include "sim/program.h"
#include "sim/simport.h"
#include "store/download/downloadcommands.h"
#include "store/module/datamodule1.h"
#include "tests/support/testdirs.h"

using controllers::TFrm_procOdczyt;

namespace {

// One minute in milliseconds, the unit of the test clock's sleepMs.
constexpr std::int64_t kMinute = 60'000;

// Calls `handle` for every posted message the window gets, after the window
// has handled it.
class AfterMessage : public QObject {
 public:
  using Handler = std::function<void(const PostedMessage&)>;
  AfterMessage(QWidget* window, Handler handle) : window_(window), handle_(std::move(handle)) {
    window->installEventFilter(this);
  }
  // Takes the window's posted message away from it, sends it again with the filter removed so the
  // window handles it first, reinstalls the filter and only then calls the handler, which
  // therefore sees the window's state after the message. Returning true stops the original from
  // reaching the window a second time.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != window_ || e->type() != PostedMessage::eventType()) return false;
    window_->removeEventFilter(this);
    QCoreApplication::sendEvent(window_, e);
    window_->installEventFilter(this);
    handle_(static_cast<const PostedMessage&>(*e));
    return true;
  }

 private:
  QWidget* window_;
  Handler handle_;
};

class ProcodczytTest : public ::testing::Test {
 protected:
  // The link is a process-wide singleton, so its interrupt flag, current record and identity cache
  // are reset before each test; the port factory gives a simulated port on the shared line for
  // port 1 only, and nullptr for any other number.
  ProcodczytTest() {
    link.InterruptRequest = false;
    link.Current = {};
    link.identityCache.clear();
    link.ports.setFactory([this](int number) -> std::unique_ptr<platform::SerialPort> {
      if (number != 1) return nullptr;
      return std::make_unique<sim::SimPort>(line);
    });
    store::DataModuleOptions o;
    o.directory = dir.path(QStringLiteral("DANE"));
    o.workingDirectory = dir.path();
    o.askAdministratorPassword = false;
    QDir().mkpath(o.directory);
    module = std::make_unique<store::TDataModule1>(std::move(o));
    session.startupDirectory = dir.path(QStringLiteral("praca"));
    QDir().mkpath(session.startupDirectory);
    session.dataModule = module.get();
    // Administrator level, which the import of dump files requires.
    session.level = shell::kAdministrator;
    controllers::registerDownloads(session);
  }
  // Puts the singleton back, dropping the factory that captures this fixture and its line, so a
  // later test never opens a port on a destroyed line.
  ~ProcodczytTest() override {
    store::unregisterDownloadCommands();
    link.ports.setFactory({});
    link.Current = {};
    link.identityCache.clear();
  }

  // A controller record on port 1 and, at its address, a simulated pvx372
  // that has recorded one finished process.
  sim::Controller& addController(const QString& name) {
    // The first controller gets address 3, the second 4, the third 5; the same value goes into the
    // record's Adres485 and into the simulated controller, which is how a read on port 1 reaches
    // it.
    const int address = 3 + static_cast<int>(ids.size());
    store::Dataset& t = *module->Tab_logger;
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), name);
    t.setValue(QStringLiteral("Com"), 1);
    t.setValue(QStringLiteral("Adres485"), address);
    t.setValue(QStringLiteral("Vtrans"), 9600);
    t.setValue(QStringLiteral("KasujBufor"), true);
    t.setValue(QStringLiteral("TypSterow"), QStringLiteral("TYP: pvx372"));
    t.setValue(QStringLiteral("PROTOKOL"), 1);
    t.post();
    // The id is read after post, once the table has given the new row its number; ids keeps the
    // order of addition.
    ids.append(t.asInt(QStringLiteral("Id_numer")));

    sim::ControllerConfig config;
    config.address = address;
    config.type = QStringLiteral("pvx372");
    config.protocol = sim::Protocol::Block;
    sim::Controller& c = line.add(config);
    // The simulated controller's clock starts at the test clock's current time and runs.
    c.updateState([this](sim::ControllerState& s) {
      s.clock = sim::SimClock::fromDateTime(clock.now());
      s.clockRunning = true;
    });
    sim::RecorderSettings settings;
    settings.programs = {*sim::parseProgram(QStringLiteral("4:30/60/40/50;45/80/72/30/2@12345678"), nullptr)};
    c.setRecorder(settings);
    // Each command is expected to return an empty string; the test clock advances 40 minutes
    // (2,400,000 ms) between them, so the recorder holds one finished process of that length.
    EXPECT_EQ(c.process(QStringLiteral("start 4")), QString());
    clock.sleepMs(40 * kMinute);
    EXPECT_EQ(c.process(QStringLiteral("end")), QString());
    // Forgets the requests made while setting up, so a test sees only those the window sends.
    c.clearRequests();
    return c;
  }

  // Counts the stored processes of one controller; -1 only when the query yields no row.
  int processesOf(int controller) {
    QSqlQuery q =
        module->database().exec(QStringLiteral("SELECT COUNT(*) FROM pro_main WHERE Id_sterownika = ?"), {controller});
    return q.next() ? q.value(0).toInt() : -1;
  }

  // The Kto column of rows with event code 5001, oldest first; the import tests compare them to
  // controller ids.
  QList<int> importEvents() {
    QSqlQuery q = module->database().exec(QStringLiteral("SELECT Kto FROM ev_prog WHERE ev = 5001 ORDER BY dt"));
    QList<int> out;
    while (q.next()) out.append(q.value(0).toInt());
    return out;
  }

  // Waits in an event loop, as the program does, for the chain to end
  // (bounded, should the window never finish).
  static void waitForEnd(TFrm_procOdczyt& w) {
    // Returns at once when nothing runs, since the readingFinished signal may already have been
    // emitted and the loop would then wait the whole minute.
    if (!w.busy()) return;
    QEventLoop loop;
    QObject::connect(&w, &TFrm_procOdczyt::readingFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(w.busy()) << "the reading did not end";
  }

  template <class T>
  static T* control(TFrm_procOdczyt& w, const char* name) {
    // A missing control is only a non-fatal failure here; the caller gets nullptr.
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  // Members are destroyed in reverse order: the scoped installers go before the clock and dialogs
  // they install, and the data module goes before the temporary directory that holds its files.
  TestClock clock;
  ScopedClock scopedClock{&clock};
  ScriptedDialogs dialogs;
  ScopedDialogs scopedDialogs{&dialogs};
  testing_support::TempDir dir;
  sim::Line line{QStringLiteral("COM1")};
  kwzlink::ControllerLink& link = kwzlink::ControllerLink::instance();
  std::unique_ptr<store::TDataModule1> module;
  shell::Session session;
  QList<int> ids;
};

TEST_F(ProcodczytTest, AllControllersAreReadInTurnASilentOneToldAndTheWindowCloses) {
  sim::Controller& first = addController(QStringLiteral("Komora 1"));
  sim::Controller& second = addController(QStringLiteral("Komora 2"));
  sim::Controller& third = addController(QStringLiteral("Komora 3"));
  // The second controller is made silent, so its read fails while the others still have data.
  second.injectFault({sim::FaultKind::NoAnswer, 0});

  TFrm_procOdczyt w(session);
  w.show();
  ASSERT_EQ(w.listedControllers(), ids);
  auto* list = control<QComboBox>(w, "ComboBox1");
  // One entry for all controllers, then each controller in table order, so index 2 is the second
  // one.
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ(list->itemText(0), QStringLiteral("< Wszystkie >"));
  EXPECT_EQ(list->itemText(2), QStringLiteral("Komora 2"));
  auto* startButton = control<QPushButton>(w, "RxSpeedButton1");
  // The start button is hidden until a choice is made.
  EXPECT_TRUE(startButton->isHidden());
  w.choose(TFrm_procOdczyt::kAllControllers);
  EXPECT_FALSE(startButton->isHidden());

  // What each progress message leaves on the window: the storing phase
  // replaces the reading one, the gauge shows each value.
  auto* gauge = control<QProgressBar>(w, "Gauge1");
  auto* transfer = control<QLabel>(w, "ST_TRANS");
  auto* storing = control<QLabel>(w, "ST_ZAPIS");
  int readingSeen = 0, storingSeen = 0;
  QStringList names;
  // For each transfer progress, as read here, lParam 0 marks the reading phase and any other value
  // the storing phase; the controller name on the window is recorded once per change, so names
  // lists the controllers that reached a transfer.
  AfterMessage watch(&w, [&](const PostedMessage& m) {
    if (m.message != msg::TransferProgress) return;
    const QString name = control<QLabel>(w, "DBText1")->text();
    if (names.isEmpty() || names.last() != name) names.append(name);
    if (m.lParam == 0 && !transfer->isHidden()) ++readingSeen;
    if (m.lParam != 0) {
      ++storingSeen;
      EXPECT_TRUE(transfer->isHidden());
      EXPECT_FALSE(storing->isHidden());
    }
    // Only values within the gauge's maximum are compared with it.
    if (m.wParam <= gauge->maximum()) {
      EXPECT_EQ(gauge->value(), m.wParam);
    }
  });

  ASSERT_TRUE(w.start());
  EXPECT_TRUE(list->isHidden());
  EXPECT_FALSE(control<QPushButton>(w, "Bit_Przerwij")->isHidden());
  waitForEnd(w);

  // The silent controller's failure is told in a single box, and reading went on to the third.
  EXPECT_EQ(dialogs.texts(), QStringList{kwzlink::ResultText(kwzlink::rc::NoAnswer)});
  // Each controller was asked, the silent one included; it just never answered.
  for (const sim::Controller* c : {&first, &second, &third}) EXPECT_FALSE(c->requests().isEmpty());
  // The second controller never shows in the name field, because no transfer of it took place.
  EXPECT_EQ(names, (QStringList{QStringLiteral("Komora 1"), QStringLiteral("Komora 3")}));
  EXPECT_GT(readingSeen, 0);
  EXPECT_GT(storingSeen, 0);
  EXPECT_EQ(processesOf(ids[0]), 1);
  EXPECT_EQ(processesOf(ids[1]), 0);
  EXPECT_EQ(processesOf(ids[2]), 1);
  // At the end of the chain the window closes itself and leaves the gauge at 0.
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(gauge->value(), 0);
}

// One layout in every state and at every opening: the window keeps its
// size while it reads, the list and the start button keep their places,
// and "Sterownik" is there whenever the list is.
TEST_F(ProcodczytTest, TheWindowKeepsItsLayoutWhileReadingAndFromOneOpeningToTheNext) {
  addController(QStringLiteral("Komora 1"));
  TFrm_procOdczyt w(session);
  auto* list = control<QComboBox>(w, "ComboBox1");
  auto* start = control<QPushButton>(w, "RxSpeedButton1");
  auto* label = control<QLabel>(w, "L_sterownik");
  // A control's rectangle in window coordinates, so moves inside nested layouts are caught too.
  const auto placeOf = [&w](QWidget* c) { return QRect(c->mapTo(&w, QPoint(0, 0)), c->size()); };
  struct Look {
    QSize window;
    QRect list, start;
  };
  const auto look = [&] {
    // Lets pending layout work run before measuring, or the sizes would be those from before the
    // last change.
    QCoreApplication::processEvents();
    return Look{w.size(), placeOf(list), placeOf(start)};
  };

  std::optional<Look> first;
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    // The second opening goes through prepare(), as a reopening of the same window does.
    if (opening == 2) w.prepare();
    w.show();
    const Look before = look();
    EXPECT_FALSE(label->isHidden());
    EXPECT_FALSE(list->isHidden());
    // Index 1 is the first controller, not the entry for all of them.
    w.choose(1);
    const Look chosen = look();
    EXPECT_EQ(chosen.window, before.window);
    EXPECT_EQ(chosen.list, before.list);
    int readingSizes = 0;
    // Made inside the loop, so each opening has its own filter and the one from the first opening
    // is gone before the second.
    AfterMessage watch(&w, [&](const PostedMessage& m) {
      if (m.message != msg::TransferProgress) return;
      ++readingSizes;
      EXPECT_EQ(w.size(), before.window);
    });
    ASSERT_TRUE(w.start());
    EXPECT_EQ(look().window, before.window);
    waitForEnd(w);
    EXPECT_GT(readingSizes, 0);
    // The first opening's sizes become the reference the second opening must match.
    if (!first) first = chosen;
    EXPECT_EQ(chosen.window, first->window);
    EXPECT_EQ(chosen.list, first->list);
    EXPECT_EQ(chosen.start, first->start);
  }
}

TEST_F(ProcodczytTest, AnulujDuringTheFirstControllerReadsNoOther) {
  addController(QStringLiteral("Komora 1"));
  sim::Controller& second = addController(QStringLiteral("Komora 2"));
  sim::Controller& third = addController(QStringLiteral("Komora 3"));

  TFrm_procOdczyt w(session);
  w.show();
  auto* cancel = control<QPushButton>(w, "Bit_Przerwij");
  // Pressed at the first progress of the first download.
  AfterMessage press(&w, [&](const PostedMessage& m) {
    // Pressed at the first transfer progress while the button is shown, that is during the first
    // controller's download.
    if (m.message == msg::TransferProgress && !cancel->isHidden()) cancel->click();
  });
  w.choose(TFrm_procOdczyt::kAllControllers);
  ASSERT_TRUE(w.start());
  waitForEnd(w);

  EXPECT_TRUE(cancel->isHidden());
  // Neither later controller got a single request: the cancel stops the whole chain, not only the
  // current read.
  EXPECT_TRUE(second.requests().isEmpty());
  EXPECT_TRUE(third.requests().isEmpty());
  EXPECT_FALSE(w.isVisible());
}

TEST_F(ProcodczytTest, ClosingIsRefusedWhileReading) {
  addController(QStringLiteral("Komora 1"));
  TFrm_procOdczyt w(session);
  w.show();
  w.choose(1);
  ASSERT_TRUE(w.start());
  // Neither close() nor Escape ends the window while it reads.
  EXPECT_FALSE(w.close());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &escape);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.busy());
  waitForEnd(w);
  EXPECT_FALSE(w.isVisible());
  // The refused closes did not cut the read short: the process was still stored and then the
  // window closed itself.
  EXPECT_EQ(processesOf(ids[0]), 1);
}

TEST_F(ProcodczytTest, ThePicturesShowBothOpeningsAndTheMiddleOfADownload) {
  QStringList names;
  // Called once for each picture taken, with the window and the picture's name.
  controllers::shots::pictureReadingWindow(session, [&](QWidget* window, const QString& name) {
    names.append(name);
    auto* w = qobject_cast<TFrm_procOdczyt*>(window);
    ASSERT_NE(w, nullptr);
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(w->isVisible());
    // Only the middle picture is taken while a download runs; the others show the window ready for
    // a choice.
    const bool reading = name == QLatin1String("odczyt-rejestracji");
    EXPECT_EQ(w->busy(), reading);
    if (reading) {
      EXPECT_GT(control<QProgressBar>(*w, "Gauge1")->value(), 0);
      EXPECT_FALSE(control<QLabel>(*w, "ST_TRANS")->isHidden() && control<QLabel>(*w, "ST_ZAPIS")->isHidden());
    } else {
      EXPECT_FALSE(control<QLabel>(*w, "L_sterownik")->isHidden());
      EXPECT_FALSE(control<QComboBox>(*w, "ComboBox1")->isHidden());
    }
  });
  EXPECT_EQ(names, (QStringList{QStringLiteral("odczyt-rejestracji-otwarcie"), QStringLiteral("odczyt-rejestracji"),
                                QStringLiteral("odczyt-rejestracji-drugie-otwarcie")}));
  // The picture run leaves the test's clock installed as the current one.
  EXPECT_EQ(&Clock::current(), &clock);
  // The download went on to its end once the picture was taken.
  EXPECT_EQ(processesOf(module->Tab_logger->asInt(QStringLiteral("Id_numer"))), 1);
}

class ProcodczytImportTest : public ProcodczytTest {
 protected:
  ProcodczytImportTest() {
    // One controller with a recorded process; its registration image later serves as the contents
    // of a valid dump file.
    sim::Controller& c = addController(QStringLiteral("Komora 1"));
    image = c.registrationImage();
    folder = dir.path(QStringLiteral("zrzuty"));
    QDir().mkpath(folder);
  }

  QString file(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    testing_support::writeFile(path, bytes);
    return path;
  }
  // The window, its chooser giving `files` and counting how often it was asked.
  std::unique_ptr<TFrm_procOdczyt> window(const QStringList& files) {
    auto w = std::make_unique<TFrm_procOdczyt>(session);
    w->setFileChooser([this, files](QWidget*, const QString& directory) {
      ++chooserCalls;
      chooserDirectory = directory;
      return files;
    });
    return w;
  }

  // The import of `files` confirmed: the boxes it showed.
  QList<ScriptedDialogs::Shown> importConfirmed(const QStringList& files) {
    dialogs.clear();
    // The one scripted answer is the confirmation, so each box shown after it is an outcome.
    dialogs.script({Dialogs::Answer::Yes});
    window(files)->importDumpFiles();
    return dialogs.shown();
  }

  QByteArray image;
  QString folder;
  int chooserCalls = 0;
  QString chooserDirectory;
};

TEST_F(ProcodczytImportTest, OneFileItsOutcomeToldAlone) {
  struct Case {
    const char* name;
    bool good;  // the controller's image, or bytes of no dump
    Dialogs::Kind kind;
    QString text;
    int processes;
    QList<int> events;
  };
  const QString idMissing = QStringLiteral(
      "Nazwa pliku zrzut.log nie zawiera numeru sterownika (między pierwszym a drugim znakiem "
      "\"_\"); pliku nie dopisano.");
  // The first three cases fail before storing anything and the fourth stores, so the process count
  // and events, which add up over the loop, are first checked at 0 and only become 1 at the last
  // case.
  const Case cases[] = {
      {"zrzut.log", true, Dialogs::Kind::Error, idMissing, 0, {}},
      {"2026-01-01 120000_9_.log",
       true,
       Dialogs::Kind::Error,
       QStringLiteral("Nie ma sterownika o numerze 9; pliku 2026-01-01 120000_9_.log nie dopisano."),
       0,
       {}},
      {"2026-01-01 120000_1_.log",
       false,
       Dialogs::Kind::Error,
       QStringLiteral("Niewłaściwy format pliku strumienia"),
       0,
       {}},
      {"2026-01-01 130000_1_.log",
       true,
       Dialogs::Kind::Information,
       QStringLiteral("Dopisano dane z pliku 2026-01-01 130000_1_.log (sterownik Komora 1)."),
       1,
       {1}},
  };
  for (const Case& c : cases) {
    // A failing file holds 100 'x' bytes, which are not a dump.
    const QString path = file(QString::fromUtf8(c.name), c.good ? image : QByteArray(100, 'x'));
    dialogs.clear();
    dialogs.script({Dialogs::Answer::Yes});
    window({path})->importDumpFiles();
    const QList<ScriptedDialogs::Shown> shown = dialogs.shown();
    // One file gives exactly two boxes: the confirmation and its outcome.
    ASSERT_EQ(shown.size(), 2) << c.name;
    EXPECT_EQ(shown[0].kind, Dialogs::Kind::YesNo);
    EXPECT_EQ(shown[0].text, QStringLiteral(" Potwierdź dopisanie danych z pliku ") + QString::fromUtf8(c.name));
    EXPECT_EQ(shown[1].kind, c.kind) << c.name;
    EXPECT_EQ(shown[1].text, c.text);
    EXPECT_EQ(processesOf(ids[0]), c.processes) << c.name;
    EXPECT_EQ(importEvents(), c.events) << c.name;
  }
  // No process was stored under an id that no controller has.
  EXPECT_EQ(processesOf(-1), 0);
  // The chooser opens in the session's startup directory.
  EXPECT_EQ(chooserDirectory, session.startupDirectory);
}

TEST_F(ProcodczytImportTest, SeveralFilesInNameOrderWithASummaryOfEach) {
  // Given out of name order; the single confirmation names the first file as given, while the
  // summary lists the files by name, so the two dated ones come before zrzut.log.
  const QStringList chosen{file(QStringLiteral("zrzut.log"), image),
                           file(QStringLiteral("2026-01-02 080000_1_.log"), QByteArray(7, 'x')),
                           file(QStringLiteral("2026-01-01 080000_1_.log"), image)};
  dialogs.script({Dialogs::Answer::Yes});
  window(chosen)->importDumpFiles();

  const QList<ScriptedDialogs::Shown> shown = dialogs.shown();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0].text, QStringLiteral(" Potwierdź dopisanie danych z pliku zrzut.log"));
  // One stored out of three makes the summary a warning rather than an information box.
  EXPECT_EQ(shown[1].kind, Dialogs::Kind::Warning);
  EXPECT_EQ(shown[1].text,
            QStringLiteral("Dopisano 1 z 3 plików.\n\n"
                           "2026-01-01 080000_1_.log: Dopisano dane z pliku 2026-01-01 080000_1_.log (sterownik "
                           "Komora 1).\n"
                           "2026-01-02 080000_1_.log: Niewłaściwy format pliku strumienia\n"
                           "zrzut.log: Nazwa pliku zrzut.log nie zawiera numeru sterownika (między pierwszym a "
                           "drugim znakiem \"_\"); pliku nie dopisano."));
  EXPECT_EQ(processesOf(ids[0]), 1);
  // One import event, recording the controller whose file was stored.
  EXPECT_EQ(importEvents(), QList<int>{ids[0]});
}

// The store refuses the samples of one controller's processes, as a full
// disk or an I/O error would refuse them.
void refuseSamplesOf(store::Database& db, int controller) {
  // The trigger fires only for samples whose process row already exists and belongs to that
  // controller, and its message text reaches the outcome box.
  db.exec(QStringLiteral("CREATE TRIGGER refuse_samples BEFORE INSERT ON pro_data "
                         "WHEN (SELECT Id_sterownika FROM pro_main WHERE Lp = NEW.Lp_main) = %1 "
                         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
              .arg(controller));
}

TEST_F(ProcodczytImportTest, AFileTheStoreRefusedIsToldAsSuchAndKeptForARetry) {
  const QString path = file(QStringLiteral("2026-01-01 080000_1_.log"), image);
  refuseSamplesOf(module->database(), ids[0]);
  const QList<ScriptedDialogs::Shown> shown = importConfirmed({path});
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[1].kind, Dialogs::Kind::Error);
  EXPECT_EQ(shown[1].text, QStringLiteral("Baza danych odmówiła zapisu: database or disk is full. Z pliku "
                                          "2026-01-01 080000_1_.log nic nie dopisano; plik zostaje do ponownego "
                                          "dopisania."));
  // The trigger could fire only once the process row was in pro_main, so a count of 0 shows that
  // row was taken back with the refused samples.
  EXPECT_EQ(processesOf(ids[0]), 0) << "nothing of the file stays";
  EXPECT_TRUE(importEvents().isEmpty());

  // With the trigger gone, the same file, kept where it was, is stored in full.
  module->database().exec(QStringLiteral("DROP TRIGGER refuse_samples"));
  EXPECT_EQ(importConfirmed({path}).last().text,
            QStringLiteral("Dopisano dane z pliku 2026-01-01 080000_1_.log (sterownik Komora 1)."));
  EXPECT_EQ(processesOf(ids[0]), 1);
}

// In name order the bad 0700 file fails, the 0800 file is refused, and the 0900 file of the second
// controller, which the trigger does not touch, is not tried at all because it comes after the
// refused one.
TEST_F(ProcodczytImportTest, SeveralFilesStopAtTheFirstTheStoreRefused) {
  sim::Controller& second = addController(QStringLiteral("Komora 2"));
  const QStringList chosen{file(QStringLiteral("2026-01-01 090000_2_.log"), second.registrationImage()),
                           file(QStringLiteral("2026-01-01 080000_1_.log"), image),
                           file(QStringLiteral("2026-01-01 070000_1_.log"), QByteArray(7, 'x'))};
  refuseSamplesOf(module->database(), ids[0]);
  const QList<ScriptedDialogs::Shown> shown = importConfirmed(chosen);
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[1].kind, Dialogs::Kind::Warning);
  EXPECT_EQ(shown[1].text,
            QStringLiteral("Dopisano 0 z 3 plików.\n\n"
                           "2026-01-01 070000_1_.log: Niewłaściwy format pliku strumienia\n"
                           "2026-01-01 080000_1_.log: Baza danych odmówiła zapisu: database or disk is full. Z pliku "
                           "2026-01-01 080000_1_.log nic nie dopisano; plik zostaje do ponownego dopisania.\n"
                           "2026-01-01 090000_2_.log: Nie dopisano: zapis poprzedniego pliku się nie udał; plik "
                           "zostaje do ponownego dopisania."));
  EXPECT_EQ(processesOf(ids[0]), 0);
  EXPECT_EQ(processesOf(ids[1]), 0) << "no file after the refused one goes in";

  // Once the store takes writes again, the same choice completes.
  module->database().exec(QStringLiteral("DROP TRIGGER refuse_samples"));
  // The retry stores two: the 0700 file is still not a dump.
  EXPECT_TRUE(importConfirmed(chosen).last().text.startsWith(QStringLiteral("Dopisano 2 z 3 plików.")));
  EXPECT_EQ(processesOf(ids[0]), 1);
  EXPECT_EQ(processesOf(ids[1]), 1);
}

TEST_F(ProcodczytImportTest, BelowAdministratorOrNotConfirmedNothingIsImported) {
  const QString path = file(QStringLiteral("2026-01-01 080000_1_.log"), image);
  session.level = shell::kOperator;
  auto w = window({path});
  // Below administrator, F10 leaves the import button hidden, and the import itself only shows the
  // refusal, without opening the chooser.
  w->functionKey(Qt::Key_F10);
  EXPECT_TRUE(control<QPushButton>(*w, "Button1")->isHidden());
  w->importDumpFiles();
  EXPECT_EQ(dialogs.texts(), QStringList{shell::permissions::refusalText()});
  EXPECT_EQ(chooserCalls, 0);

  session.level = shell::kAdministrator;
  w->functionKey(Qt::Key_F10);
  EXPECT_FALSE(control<QPushButton>(*w, "Button1")->isHidden());
  dialogs.clear();
  dialogs.script({Dialogs::Answer::No});
  w->importDumpFiles();
  // As administrator the chooser opens before the question, and answering No leaves the question
  // as the only box and stores nothing.
  EXPECT_EQ(chooserCalls, 1);
  EXPECT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(processesOf(ids[0]), 0);
  EXPECT_TRUE(importEvents().isEmpty());
}

}  // namespace
