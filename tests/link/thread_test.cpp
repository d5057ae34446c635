// The worker thread: commands, completion message, terminate notification,
// identity cache and the failure boxes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <stdexcept>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/transactions.h"
#include "link/twatekrs.h"
#include "sim/fault.h"
#include "tests/link/linkfixture.h"
#include "tests/link/silentport.h"

using namespace kwzlink;
using linktest::LinkFixture;
using sim::FaultKind;

namespace {

// The wParam and lParam of one completion message, kept in arrival order.
struct Completion {
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
};

}  // namespace

class ThreadTest : public LinkFixture {
 protected:
  // The window records only completion messages and ignores all others.
  ThreadTest()
      : window([this](const PostedMessage& m) {
          if (m.message == msg::Completion) completions.append({m.wParam, m.lParam});
        }) {}

  // Starts the thread as a window does and waits (real time, bounded) for
  // its terminate notification.
  void runThread(int command, std::intptr_t parameter, int port = 1, int address = 4, int protocol = 0) {
    bool terminated = false;
    auto* thread = new TWatekRs(false, &window, parameter, command, port, address, 9600, protocol);
    thread->setOnTerminate([&] {
      terminated = true;
      // Records whether the callback ran on the application's main thread, which the first test
      // requires.
      terminatedOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    QElapsedTimer guard;
    guard.start();
    while (!terminated && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // ASSERT_TRUE ends only runThread, so each calling test checks its own results afterwards.
    ASSERT_TRUE(terminated) << "the thread did not end";
    // Delivers any messages still queued once the terminate notification has arrived.
    QCoreApplication::processEvents();
  }

  MessageReceiver window;
  QList<Completion> completions;
  bool terminatedOnMainThread = false;
};

TEST_F(ThreadTest, CurrentStateIdentifiesOnceThenReadsFromTheCache) {
  sim::Controller& c = addController(4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  // Entry 300 must not be the same as entry 300 % 128 = 44, which stays unidentified.
  link.Current.id = 300;  // an id far above 128 has its own entry
  runThread(command::CurrentState, 77);
  ASSERT_EQ(completions.size(), 1);
  EXPECT_EQ(completions[0].wParam, 77);
  EXPECT_EQ(completions[0].lParam, 0);
  EXPECT_TRUE(terminatedOnMainThread);
  EXPECT_EQ(link.CurrentState.result, 0);
  EXPECT_EQ(link.CurrentState.typeText, QStringLiteral("TYP: pvx5300"));
  EXPECT_TRUE(link.identityCache.entry(300).identified);
  EXPECT_FALSE(link.identityCache.entry(300 % 128).identified);

  c.clearRequests();
  runThread(command::CurrentState, 77);
  // Request code 12 is the identification, so its absence on the second run shows the cached
  // identity was used.
  for (const auto& r : c.requests()) EXPECT_NE(r.code, 12) << "identified again although cached";
  EXPECT_EQ(completions.size(), 2);
}

TEST_F(ThreadTest, FailedReadForgetsTheIdentification) {
  sim::Controller& c = addController(4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  link.Current.id = 5;
  link.identityCache.mark(5, QStringLiteral("TYP: pvx5300"));
  c.injectFault({FaultKind::NoAnswer, 3});
  runThread(command::CurrentState, 0);
  // The failed read reports NoAnswer both in the completion and in CurrentState, and it clears the
  // cached identification of id 5.
  EXPECT_EQ(completions.back().lParam, rc::NoAnswer);
  EXPECT_EQ(link.CurrentState.result, rc::NoAnswer);
  EXPECT_FALSE(link.identityCache.entry(5).identified);

  c.clearRequests();
  runThread(command::CurrentState, 0);
  EXPECT_EQ(completions.back().lParam, 0);
  ASSERT_FALSE(c.requests().isEmpty());
  EXPECT_EQ(c.requests().front().code, 12);  // identified before reading
}

TEST_F(ThreadTest, PortFailuresCompleteWithTheirCodeAndSendNothing) {
  addController(4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  // Port 9 does not exist, so the result is PortMissing without an open error being set.
  runThread(command::CurrentState, 1, 9);  // no such port number
  EXPECT_EQ(completions.back().lParam, rc::PortMissing);
  const struct {
    platform::PortError error;
    ResultCode code;
  } cases[] = {{platform::PortError::NoDevice, rc::PortMissing},
               {platform::PortError::InUse, rc::PortInUse},
               {platform::PortError::IoError, rc::PortIoError},
               {platform::PortError::Other, rc::NoAnswer}};
  for (const auto& c : cases) {
    static_cast<sim::SimPort*>(link.ports.primary(1))->setOpenError(c.error);
    runThread(command::CurrentState, 1);
    EXPECT_EQ(completions.back().lParam, c.code);
    EXPECT_EQ(link.CurrentState.result, c.code);
  }
  // None of the failed opens may have put a byte on the line.
  EXPECT_TRUE(line.sent().isEmpty());
}

TEST_F(ThreadTest, CommandWithoutATransactionCompletesWithMinusOne) {
  addController(4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  // A program window passes its own command number as the parameter word.
  for (int cmd : {command::SendPrograms, command::Download, command::ReadPrograms, 999}) {
    // The completion's wParam echoes the parameter, and 999 is a command no one registered.
    runThread(cmd, cmd);
    EXPECT_EQ(completions.back().wParam, cmd);
    EXPECT_EQ(completions.back().lParam, rc::NothingExchanged);
  }
  EXPECT_TRUE(line.sent().isEmpty());
}

TEST_F(ThreadTest, IdentificationTestDrivesTheProgressWindow) {
  addController(4, QStringLiteral("pvx372"), sim::Protocol::Block);
  QList<std::pair<std::int64_t, std::int64_t>> progress;
  MessageReceiver progressWindow([&](const PostedMessage& m) { progress.append({m.wParam, m.lParam}); });
  // block.result starts as PortIoError, so reading 0 afterwards shows the identification wrote it.
  IdentifyTestBlock block{&progressWindow, rc::PortIoError, {}};
  runThread(command::IdentifyTest, reinterpret_cast<std::intptr_t>(&block), 1, 4, 1);
  EXPECT_EQ(block.result, 0);
  ASSERT_EQ(completions.size(), 1);
  EXPECT_EQ(completions[0].wParam, reinterpret_cast<std::intptr_t>(&block));
  const auto text = reinterpret_cast<std::intptr_t>(kEmptyProgressText);
  // kEmptyProgressText travels as a pointer in wParam, so its address is what the progress list is
  // compared against.
  const QList<std::pair<std::int64_t, std::int64_t>> expected = {{1, 1}, {text, 2}, {3, 1}, {text, 2}};
  EXPECT_EQ(progress, expected);
  EXPECT_EQ(link.TypeText, QStringLiteral("TYP: pvx372"));
}

TEST_F(ThreadTest, IdentificationTestKeepsThePresetWhenThePortFails) {
  static_cast<sim::SimPort*>(link.ports.primary(1))->setOpenError(platform::PortError::InUse);
  IdentifyTestBlock block{nullptr, rc::PortIoError, {}};
  // A port that fails to open leaves block.result at its preset, while the completion carries
  // PortInUse.
  runThread(command::IdentifyTestAgain, reinterpret_cast<std::intptr_t>(&block));
  EXPECT_EQ(block.result, rc::PortIoError);
  EXPECT_EQ(completions.back().lParam, rc::PortInUse);
}

namespace {
// A port whose line breaks down in a way no result code foresees.
class BrokenPort final : public linktest::SilentPort {
 public:
  QString name() const override { return QStringLiteral("broken"); }
  bool write(const QByteArray&) override { throw std::runtime_error("driver fault"); }
};
}  // namespace

TEST_F(ThreadTest, UnexpectedFailureShowsTheThreadBoxAndStillCompletes) {
  // Every port the factory makes is a BrokenPort, whose write throws during the transaction.
  link.ports.setFactory([](int) { return std::make_unique<BrokenPort>(); });
  runThread(command::CurrentState, 5);
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Thread: 102")});
  ASSERT_EQ(completions.size(), 1);
  EXPECT_EQ(completions[0].wParam, 5);

  dialogs.clear();
  IdentifyTestBlock block{nullptr, rc::PortIoError, {}};
  runThread(command::IdentifyTest, reinterpret_cast<std::intptr_t>(&block));
  // Each command shows its own box text, and both still post exactly one completion.
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Thread: 200, 201")});
  EXPECT_EQ(completions.size(), 2);
}

TEST_F(ThreadTest, UnexpectedFailureOfACommandWithoutABoxEndsWithoutCompletion) {
  // A registered command with an empty box text shows no box and posts no completion after it
  // throws.
  registerThreadCommand(251, {[](CommandContext& ctx) {
                                ctx.result = 5;
                                throw std::runtime_error("program transfer fault");
                              },
                              QString()});
  registerThreadCommand(252, {[](CommandContext& ctx) {
                                ctx.result = 6;
                                throw std::runtime_error("download fault");
                              },
                              QStringLiteral("Thread: 252")});
  runThread(251, 0);
  EXPECT_TRUE(completions.isEmpty());
  EXPECT_TRUE(dialogs.texts().isEmpty());
  runThread(252, 0);
  ASSERT_EQ(completions.size(), 1);
  // Command 252 has a box text, so it gets the box and a completion carrying the result set before
  // the throw.
  EXPECT_EQ(completions[0].lParam, 6);  // the result reached so far
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Thread: 252")});
}
