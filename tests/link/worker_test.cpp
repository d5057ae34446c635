// The worker thread against the windows' thread: boxes shown only there,
// ports kept for a running command, the shutdown, and "Przerwij" asked
// before or between the transactions of a command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/transactions.h"
#include "link/twatekrs.h"
#include "tests/link/linkfixture.h"
#include "tests/link/silentport.h"

using namespace kwzlink;
using linktest::LinkFixture;

namespace {

bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Records every box with the thread it was shown on and how many completion
// messages had arrived by then.
class ThreadNotingDialogs final : public Dialogs {
 public:
  struct Box {
    QString text;
    bool onMainThread;
    int completionsBefore;
  };
  explicit ThreadNotingDialogs(const int& completions) : completions_(completions) {}
  void information(const QString& text, const QString&) override { note(text); }
  void warning(const QString& text, const QString&) override { note(text); }
  void error(const QString& text, const QString&) override { note(text); }
  bool askYesNo(const QString& text, const QString&) override {
    note(text);
    return false;
  }
  Answer askYesNoCancel(const QString& text, const QString&) override {
    note(text);
    return Answer::No;
  }
  QList<Box> boxes;  // appended to by whichever thread shows a box (only the main one when all is well)

 private:
  void note(const QString& text) { boxes.append({text, onMainThread(), completions_}); }
  const int& completions_;
};

// A port that tells whether it is open and when it is destroyed.
class TrackedPort final : public linktest::SilentPort {
 public:
  struct Watch {
    std::atomic<bool> open{false};
    std::atomic<int> destroyed{0};
  };
  explicit TrackedPort(std::shared_ptr<Watch> watch) : watch_(std::move(watch)) {}
  ~TrackedPort() override { ++watch_->destroyed; }
  platform::PortError open() override {
    watch_->open = true;
    return platform::PortError::None;
  }
  void close() override { watch_->open = false; }
  bool isOpen() const override { return watch_->open; }
  QString name() const override { return QStringLiteral("tracked"); }

 private:
  std::shared_ptr<Watch> watch_;
};

constexpr int kTestCommand = 240;

}  // namespace

class WorkerTest : public LinkFixture {
 protected:
  WorkerTest()
      : window([this](const PostedMessage& m) {
          if (m.message == msg::Completion) {
            ++completions;
            lastResult = m.lParam;
          }
        }) {}
  ~WorkerTest() override { unregisterThreadCommand(kTestCommand); }

  TWatekRs* start(int command, std::intptr_t parameter = 0) {
    terminated = false;
    auto* thread = new TWatekRs(true, &window, parameter, command, 1, 4, 9600, link.protocol);
    thread->setOnTerminate([this] { terminated = true; });
    thread->start();
    return thread;
  }
  // Waits (real time, bounded) for the terminate notification.
  void waitForEnd() {
    QElapsedTimer guard;
    guard.start();
    while (!terminated && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(terminated) << "the thread did not end";
    QCoreApplication::processEvents();
  }

  MessageReceiver window;
  int completions = 0;
  std::int64_t lastResult = -1;
  bool terminated = false;
};

TEST_F(WorkerTest, BoxesOfAWorkerAreShownOnTheWindowsThreadBeforeItsCompletion) {
  ThreadNotingDialogs noting(completions);
  ScopedDialogs scoped(&noting);
  const struct {
    const char* name;
    std::function<void(CommandContext&)> run;
    QString expected;
  } cases[] = {
      {"failure box of the command", [](CommandContext&) { throw std::runtime_error("driver fault"); },
       QStringLiteral("Thread: 240")},
      // As a transaction or a table's handler reached from the worker does.
      {"box asked for on the worker",
       [](CommandContext&) { Dialogs::current().warning(QStringLiteral("Error: Actaual values")); },
       QStringLiteral("Error: Actaual values")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    noting.boxes.clear();
    completions = 0;
    registerThreadCommand(kTestCommand, {c.run, QStringLiteral("Thread: 240")});
    start(kTestCommand);
    waitForEnd();
    ASSERT_EQ(noting.boxes.size(), 1);
    EXPECT_EQ(noting.boxes[0].text, c.expected);
    EXPECT_TRUE(noting.boxes[0].onMainThread);
    EXPECT_EQ(noting.boxes[0].completionsBefore, 0);
    EXPECT_EQ(completions, 1);
  }
}

// The command stops half way (told by `started`) until `go`; meanwhile the
// windows' thread closes the ports or points the link at other ones.
TEST_F(WorkerTest, APortStaysOpenAndAliveUntilTheCommandUsingItEnds) {
  const struct {
    const char* name;
    std::function<void()> act;
    int destroyedAfter;
  } cases[] = {
      {"ports closed", [this] { link.ports.closePrimaries(); }, 0},
      {"another factory", [this] { link.ports.setFactory({}); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto watch = std::make_shared<TrackedPort::Watch>();
    link.ports.setFactory([watch](int) { return std::make_unique<TrackedPort>(watch); });
    QSemaphore started, go;
    std::atomic<bool> openDuring{false};
    std::atomic<int> destroyedDuring{-1};
    registerThreadCommand(kTestCommand, {[&](CommandContext& ctx) {
                                           started.release();
                                           go.acquire();
                                           destroyedDuring = watch->destroyed.load();
                                           // Asked only of a port still there.
                                           if (destroyedDuring == 0) openDuring = ctx.port.isOpen();
                                         },
                                         QString()});
    start(kTestCommand);
    ASSERT_TRUE(started.tryAcquire(1, 20000));
    c.act();
    go.release();
    waitForEnd();
    EXPECT_EQ(destroyedDuring.load(), 0);
    EXPECT_TRUE(openDuring.load());
    // What was asked is done once the command let go of the port.
    EXPECT_FALSE(watch->open.load());
    EXPECT_EQ(watch->destroyed.load(), c.destroyedAfter);
  }
}

TEST_F(WorkerTest, ShutdownInterruptsTheWorkersAndWaitsABoundedTime) {
  // A command that ends when interrupted, as every exchange does.
  registerThreadCommand(kTestCommand, {[](CommandContext& ctx) {
                                         QElapsedTimer guard;
                                         guard.start();
                                         while (!ControllerLink::instance().interrupted() && guard.elapsed() < 20000)
                                           QThread::usleep(200);
                                         ctx.result = ControllerLink::instance().interrupted() ? rc::Interrupted : 0;
                                       },
                                       QString()});
  TWatekRs* thread = start(kTestCommand);
  EXPECT_TRUE(shutdownWorkers(20000));
  EXPECT_TRUE(thread->isFinished());
  waitForEnd();
  EXPECT_EQ(lastResult, rc::Interrupted);

  // One that does not listen: the shutdown gives up after its time.
  QSemaphore go;
  registerThreadCommand(kTestCommand, {[&](CommandContext&) { go.acquire(); }, QString()});
  thread = start(kTestCommand);
  QElapsedTimer took;
  took.start();
  EXPECT_FALSE(shutdownWorkers(30));
  EXPECT_LT(took.elapsed(), 10000);
  EXPECT_FALSE(thread->isFinished());
  go.release();
  waitForEnd();
  EXPECT_TRUE(shutdownWorkers(0)) << "nothing left running";
}

TEST_F(WorkerTest, InterruptAskedBeforeOrBetweenTransactionsIsHonoured) {
  addController(4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  link.protocol = 0;
  link.Current.id = 9;

  // "Przerwij" left from an earlier command does not stop this one.
  link.InterruptRequest = true;
  TWatekRs* thread = new TWatekRs(true, &window, 0, command::CurrentState, 1, 4, 9600, 0);
  thread->setOnTerminate([this] { terminated = true; });
  terminated = false;
  thread->start();
  waitForEnd();
  EXPECT_EQ(lastResult, rc::Ok);

  // Pressed after the window started the command, before its first transaction.
  link.identityCache.clear();
  terminated = false;
  thread = new TWatekRs(true, &window, 0, command::CurrentState, 1, 4, 9600, 0);
  thread->setOnTerminate([this] { terminated = true; });
  link.InterruptRequest = true;
  thread->start();
  waitForEnd();
  EXPECT_EQ(lastResult, rc::Interrupted);
  EXPECT_FALSE(link.identityCache.entry(9).identified);

  // Pressed between the identification and the state read of one command.
  ResultCode identified = -1;
  registerThreadCommand(kTestCommand, {[&](CommandContext& ctx) {
                                         identified = IdentifyController(nullptr, ctx.port, 1, 4, 9600);
                                         ControllerLink::instance().InterruptRequest = true;
                                         ctx.result = ReadCurrentState(ctx.port, 4, 9600, link.CurrentState);
                                       },
                                       QString()});
  start(kTestCommand);
  waitForEnd();
  EXPECT_EQ(identified, rc::Ok);
  EXPECT_EQ(lastResult, rc::Interrupted);
}

// Two windows start a worker each at once (the reading window while the
// monitor reads, a connection test on a busy line): the commands run one
// after the other, each with the controller its window loaded.
TEST_F(WorkerTest, TwoWorkersNeverShareTheLinkAndEachKeepsItsController) {
  std::atomic<int> inside{0}, most{0};
  QMutex seenMutex;
  QList<int> seen;
  registerThreadCommand(kTestCommand, {[&](CommandContext& ctx) {
                                         most = std::max(most.load(), ++inside);
                                         QThread::msleep(40);
                                         {
                                           QMutexLocker lock(&seenMutex);
                                           seen.append(ctx.controller.id);
                                         }
                                         --inside;
                                       },
                                       QString()});
  int ended = 0;
  const auto startFor = [&](int id) {
    link.Current.id = id;
    auto* thread = new TWatekRs(true, &window, 0, kTestCommand, 1, 4, 9600, link.protocol);
    thread->setOnTerminate([&ended] { ++ended; });
    return thread;
  };
  TWatekRs* first = startFor(7);
  TWatekRs* second = startFor(9);  // the window loads its controller while the first is ready to go
  first->start();
  second->start();
  QElapsedTimer guard;
  guard.start();
  while (ended < 2 && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(ended, 2);
  EXPECT_EQ(most.load(), 1) << "two commands ran on the link at once";
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (QList<int>{7, 9}));
  EXPECT_EQ(completions, 2);
}

// A worker that finds the link held for longer than it waits completes with
// a text of its own and touches nothing; the one holding it is not disturbed.
TEST_F(WorkerTest, AWorkerThatWaitsTooLongForTheLinkIsRefused) {
  struct WaitRestored {
    ~WaitRestored() { ControllerLink::instance().gate.waitMs = TransactionGate::kDefaultWaitMs; }
  } restored;
  link.gate.waitMs = 50;
  // The worker writes the link's protocol while it holds the link.
  const int protocol = link.protocol;
  QSemaphore started, go;
  registerThreadCommand(kTestCommand, {[&](CommandContext& ctx) {
                                         started.release();
                                         go.acquire();
                                         ctx.result = 0;
                                       },
                                       QString()});
  start(kTestCommand);
  ASSERT_TRUE(started.tryAcquire(1, 20000));
  EXPECT_TRUE(link.gate.busy());

  std::int64_t refused = -1;
  MessageReceiver other([&refused](const PostedMessage& m) {
    if (m.message == msg::Completion) refused = m.lParam;
  });
  bool otherEnded = false;
  auto* second = new TWatekRs(true, &other, 0, command::CurrentState, 1, 4, 9600, protocol);
  second->setOnTerminate([&otherEnded] { otherEnded = true; });
  second->start();
  QElapsedTimer guard;
  guard.start();
  while (!otherEnded && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QCoreApplication::processEvents();
  EXPECT_EQ(refused, rc::LinkBusy);
  EXPECT_EQ(ResultText(rc::LinkBusy), QStringLiteral("Trwa transmisja z innym urządzeniem. Spróbuj ponownie za chwilę."));
  EXPECT_FALSE(terminated) << "the first command is still under way";

  go.release();
  waitForEnd();
  EXPECT_EQ(lastResult, rc::Ok);
  EXPECT_FALSE(link.gate.busy());
}
