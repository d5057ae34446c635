// Technological programs sent to and read from simulated controllers on
// both protocols: the wire forms, the attempts, the faults, "Przerwij", and
// commands 9 and 19 through the worker thread.
#include "link/programtransfer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/frames.h"
#include "link/twatekrs.h"
#include "sim/fault.h"
#include "tests/link/linkfixture.h"

using namespace kwzlink;
using linktest::LinkFixture;
using sim::FaultKind;

namespace {

using Steps = ProgramTransferBuffer::Steps;

// A smoking program: drying, smoking, cooking, and empty steps after them.
Steps smokingProgram(int variant = 0) {
  // Only steps 0 to 2 and 19 are filled, so encoding also covers the empty steps in between.
  // variant is added to step 0's second field so each slot's program differs. For example, slot 4
  // gives 34. Step 19 uses 300, which needs both bytes of a 16-bit field.
  Steps s{};
  s[0] = {0, static_cast<std::uint8_t>(30 + variant), 55, 0, 40, 1};
  s[1] = {1, 15, 70, 45, 30, 2};
  s[2] = {2, 0, 80, 72, 95, 4};
  s[19] = {99, 59, 300, 300, 99, 24};
  return s;
}

// The span views the array's bytes without copying them and is valid only while b lives.
std::span<const std::uint8_t> wireOf(const QByteArray& b) {
  return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

// Each int is cast to char, so values from 128 to 255 go in as their low byte.
QByteArray bytesOf(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(static_cast<char>(v));
  return b;
}

}  // namespace

// The wire forms do not need a line.
TEST(ProgramWire, StepsTravelFieldByFieldLowByteFirst) {
  // Each step takes 10 bytes. Two single-byte fields come first, then two 16-bit fields low byte
  // first, then two one-byte fields each followed by a zero byte. For example, 300 = 0x012C goes
  // out as 0x2C, 0x01.
  Steps s{};
  s[0] = {2, 45, 300, 85, 60, 7};
  // In this step, 0x1234 and 0xFFFF fit their 16-bit fields, but 0x1FF keeps only its low byte
  // 0xFF.
  s[1] = {0, 0, 0x1234, 0xFFFF, 0x1FF, 0xFF};  // wider than the wire: cut
  const QByteArray wire = encodeWireSteps(s);
  // 20 steps of 10 bytes give 200.
  ASSERT_EQ(wire.size(), 200);
  EXPECT_EQ(wire.left(10), bytesOf({2, 45, 0x2C, 0x01, 85, 0, 60, 0, 7, 0}));
  EXPECT_EQ(wire.mid(10, 10), bytesOf({0, 0, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0}));
  // Steps 2 to 19 were never set, so their 180 bytes are all zero.
  EXPECT_EQ(wire.mid(20), QByteArray(180, '\0'));

  const Steps back = decodeWireSteps(wireOf(wire));
  EXPECT_EQ(back[0], s[0]);
  // 0x1FF comes back as 0xFF because only its low byte went out. The rest of the step survives
  // unchanged.
  EXPECT_EQ(back[1], (ProgramStep{0, 0, 0x1234, 0xFFFF, 0xFF, 0xFF}));
}

// Bytes 7 and 9 of a step are the zero bytes after its last two fields. The decoder ignores them,
// so other values there leave the steps unchanged.
TEST(ProgramWire, ReadingIgnoresBytesSevenAndNine) {
  QByteArray wire = encodeWireSteps(smokingProgram());
  wire[7] = '\x55';
  wire[9] = '\x66';
  const Steps back = decodeWireSteps(wireOf(wire));
  EXPECT_EQ(back, smokingProgram());
}

// Each character is converted to code page 1250 and lowered by 32, so "A" (0x41) becomes 0x21. The
// name is then padded with zero bytes to 16.
TEST(ProgramWire, NamesAreShiftedByThirtyTwoAndCutToSixteen) {
  EXPECT_EQ(encodeWireName(QStringLiteral("AB")), bytesOf({0x21, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // ą is 0xB9 in code page 1250.
  EXPECT_EQ(encodeWireName(QStringLiteral("ą")).at(0), static_cast<char>(0xB9 - 32));
  const QString twenty = QStringLiteral("Szynka wędzona 1234");
  ASSERT_EQ(twenty.size(), 19);
  // Twenty characters are cut to 16.
  const QByteArray wire = encodeWireName(twenty + QLatin1Char('X'));
  ASSERT_EQ(wire.size(), 16);
  // Decoding adds the 32 back.
  const QString back = decodeWireName(wireOf(wire));
  EXPECT_EQ(back, twenty.left(16));
  const QByteArray shortName = encodeWireName(QStringLiteral("Boczek"));
  // The zero padding decodes as 0 + 32 = 0x20, which is why a short name returns padded to 16 with
  // blanks.
  EXPECT_EQ(decodeWireName(wireOf(shortName)), QStringLiteral("Boczek          "))
      << "padded with blanks on the way back";
}

// Parameter 0 runs the memory protocol and 1 runs the block protocol. window collects
// TransferProgress messages as (wParam, lParam) pairs and Completion messages by wParam.
class ProgramTransferTest : public LinkFixture, public ::testing::WithParamInterface<int> {
 protected:
  ProgramTransferTest()
      : window([this](const PostedMessage& m) {
          if (m.message == msg::TransferProgress) progress.append({m.wParam, m.lParam});
          if (m.message == msg::Completion) completions.append(m.wParam);
        }) {}

  int protocol() const { return GetParam(); }
  sim::Controller& addProgramController(const QString& type = QStringLiteral("pvx5300")) {
    link.protocol = protocol();
    return addController(3, type, protocol() == 0 ? sim::Protocol::Memory : sim::Protocol::Block);
  }
  // Every transfer goes to address 3 at 9600 baud and posts its messages to window.
  ResultCode send(const ProgramTransferBuffer& b) { return SendPrograms(port(), 3, 9600, b, &window); }
  ResultCode read(ProgramTransferBuffer& b) { return ReadPrograms(port(), 3, 9600, b, &window); }
  // Posted messages reach the lambda only when they are delivered. Tests call this before they
  // inspect progress.
  void deliver() { QCoreApplication::sendPostedEvents(&window); }
  // The step writes and reads the controller accepted.
  int programExchanges(const sim::Controller& c) const {
    int n = 0;
    for (const sim::Request& r : c.requests()) {
      if (r.framing == sim::Request::Framing::Block && (r.code == 0x43 || r.code == 0x46)) ++n;
      if (r.framing == sim::Request::Framing::Memory && (r.a == 0x0100 || r.a == 0x0164)) ++n;
    }
    return n;
  }

  MessageReceiver window;
  QList<std::pair<std::int64_t, std::int64_t>> progress;
  QList<std::int64_t> completions;
};

// The instances are named Memory and Block instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothProtocols, ProgramTransferTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Memory" : "Block"; });

// Controller programs are numbered from 1, so slot 4 is stored as program 5. Its step 0 field of
// 30 + 4 = 34 shows up as the second byte of program 5.
TEST_P(ProgramTransferTest, SentProgramsAreStoredAndReadBackEqual) {
  sim::Controller& c = addProgramController();
  ProgramTransferBuffer out;
  for (int slot : {0, 4, 49}) {
    out.select(slot);
    out.names[static_cast<std::size_t>(slot)] = QStringLiteral("Szynka %1").arg(slot + 1);
    out.steps[static_cast<std::size_t>(slot)] = smokingProgram(slot);
  }
  ASSERT_EQ(send(out), rc::Ok);

  // The controller holds what was meant, byte by byte as it keeps them.
  const QByteArray five = c.programSteps(5);
  EXPECT_EQ(five.left(10), bytesOf({0, 34, 55, 0, 0, 0, 40, 0, 1, 0}));
  EXPECT_EQ(five.mid(190, 10), bytesOf({99, 59, 0x2C, 0x01, 0x2C, 0x01, 99, 0, 24, 0}));
  EXPECT_EQ(c.programName(5), QStringLiteral("Szynka 5        "));
  EXPECT_EQ(c.programSteps(2), QByteArray(200, '\0')) << "an unselected program is left alone";

  ProgramTransferBuffer in;
  for (int slot : {0, 4, 49}) in.select(slot);
  // A stale name in slot 4 checks that a read replaces names rather than keeping them.
  in.names[4] = QStringLiteral("from an earlier send");
  ASSERT_EQ(read(in), rc::Ok);
  for (int slot : {0, 4, 49}) {
    const auto i = static_cast<std::size_t>(slot);
    EXPECT_EQ(in.steps[i], out.steps[i]) << slot;
    // The memory protocol does not report names: none is left from before.
    EXPECT_EQ(in.names[i], protocol() == 0 ? QString() : out.names[i].leftJustified(16)) << slot;
  }
}

// Slot 6 is program 7. On the memory protocol, the name write lands at 0x0310 + 16 * 6 = 0x0370,
// because each name takes 16 bytes. On the block protocol, the program number 7 appears in every
// block address written and read.
TEST_P(ProgramTransferTest, TelegramsAndAddressesOfEachProtocol) {
  sim::Controller& c = addProgramController();
  ProgramTransferBuffer b;
  b.select(6);
  b.names[6] = QStringLiteral("Kiełbasa");
  ASSERT_EQ(send(b), rc::Ok);
  ASSERT_EQ(read(b), rc::Ok);
  if (protocol() == 0) {
    EXPECT_EQ(c.telegrams(), (QList<QPair<int, int>>{{16, 7}, {109, 7}}));
    QList<int> writes;
    for (const sim::Request& r : c.requests())
      if (r.framing == sim::Request::Framing::MemoryData) writes.append(r.a);
    EXPECT_EQ(writes, (QList<int>{0x0310 + 16 * 6, 0x14EB, 0x0100, 0x0164, 0x14EB}));
  } else {
    QList<int> blocks;
    for (const auto& w : c.blockWrites()) blocks.append(w.first);
    EXPECT_EQ(blocks, (QList<int>{0x090700, 0x090701, 0x080700}));
    QList<int> reads;
    for (const sim::Request& r : c.requests())
      if (r.code == 0x46) reads.append(r.a);
    EXPECT_EQ(reads, (QList<int>{0x0507, 0x0407}));
  }
}

// With nothing selected, no request is sent and the result text is empty. One progress message is
// still posted for each of the 50 program numbers.
TEST_P(ProgramTransferTest, ReadWithNothingSelectedExchangesNothing) {
  sim::Controller& c = addProgramController();
  ProgramTransferBuffer b;
  EXPECT_EQ(read(b), rc::NothingExchanged);
  EXPECT_TRUE(ResultText(rc::NothingExchanged).isEmpty());
  EXPECT_TRUE(c.requests().isEmpty());
  deliver();
  EXPECT_EQ(progress.size(), 50);
}

// The pair is (programs done, programs selected), posted before each program number. progress[2]
// comes before slot 2, with slot 1 done. progress[3] and every later entry show both done.
TEST_P(ProgramTransferTest, ProgressIsPostedBeforeEveryProgramNumber) {
  addProgramController();
  ProgramTransferBuffer b;
  b.select(1);
  b.select(2);
  ASSERT_EQ(send(b), rc::Ok);
  deliver();
  ASSERT_EQ(progress.size(), 50);
  EXPECT_EQ(progress[0], std::make_pair(std::int64_t{0}, std::int64_t{2}));
  EXPECT_EQ(progress[2], std::make_pair(std::int64_t{1}, std::int64_t{2}));
  EXPECT_EQ(progress[3], std::make_pair(std::int64_t{2}, std::int64_t{2}));
  EXPECT_EQ(progress[49], std::make_pair(std::int64_t{2}, std::int64_t{2}));
}

TEST_P(ProgramTransferTest, OneSpoiltAnswerIsRetriedOnEitherWay) {
  sim::Controller& c = addProgramController();
  for (FaultKind kind : {FaultKind::NoAnswer, FaultKind::WrongAck, FaultKind::BadCheck, FaultKind::Truncated,
                         FaultKind::GarbageBefore}) {
    SCOPED_TRACE(sim::faultKindName(kind).toStdString());
    ProgramTransferBuffer b;
    b.select(9);
    b.names[9] = QStringLiteral("Parzenie");
    // The variant changes with the fault kind, so each round writes different steps. The read then
    // proves it got this round's program.
    b.steps[9] = smokingProgram(static_cast<int>(kind));
    c.clearFaults();
    c.injectFault({kind, 1, 1});  // the second answer of the send
    EXPECT_EQ(send(b), rc::Ok);
    // Waiting on the fixture clock and then discarding input keeps leftovers of a spoilt answer
    // from being read as the next answer.
    clock.sleepMs(25000);
    port().discardInput();

    ProgramTransferBuffer in;
    in.select(9);
    c.injectFault({kind, 1, 1});
    EXPECT_EQ(read(in), rc::Ok);
    EXPECT_EQ(in.steps[9], b.steps[9]);
    clock.sleepMs(25000);
    port().discardInput();
  }
}

// The controller holds programs 1 to 3 and slots 0 to 2 ask for them. The slots start with stale
// names, and slot 1 also has stale steps, so the test can see which slots the failed read changed.
TEST_P(ProgramTransferTest, AFailedReadKeepsTheSlotAndEndsTheRead) {
  sim::Controller& c = addProgramController();
  c.setProgram(1, encodeWireSteps(smokingProgram(1)), QStringLiteral("Pierwszy"));
  c.setProgram(2, encodeWireSteps(smokingProgram(2)), QStringLiteral("Drugi"));
  c.setProgram(3, encodeWireSteps(smokingProgram(3)), QStringLiteral("Trzeci"));
  ProgramTransferBuffer b;
  for (int slot : {0, 1, 2}) {
    b.select(slot);
    b.names[static_cast<std::size_t>(slot)] = QStringLiteral("stara %1").arg(slot);
  }
  const Steps old = smokingProgram(7);
  b.steps[1] = old;
  // Program 1 reads whole; every answer after it is lost. Its answers: the
  // telegram's acknowledgement and confirmation and the window, or the name
  // and the steps.
  const int perProgram = protocol() == 0 ? 3 : 2;
  // Program 1 gets all its answers, and every answer after them is lost.
  c.injectFault({FaultKind::NoAnswer, 0, perProgram});
  EXPECT_EQ(read(b), rc::NoAnswer);
  EXPECT_EQ(b.steps[0], smokingProgram(1)) << "read before the failure: kept";
  EXPECT_EQ(b.steps[1], old) << "the failed program's slot stays as it was";
  EXPECT_EQ(b.steps[2], Steps{});
  if (protocol() == 1) {
    EXPECT_EQ(b.names[0], QStringLiteral("Pierwszy        "));
    EXPECT_EQ(b.names[1], QStringLiteral("stara 1"));
  }
  // Six attempts at program 2, then nothing more.
  int attempts = 0;
  // For protocol 0 the count includes the one request program 1 made at 0x14EB, hence 1 + 6. For
  // protocol 1, 0x0502 is the step read of program 2 only.
  for (const sim::Request& r : c.requests())
    if ((protocol() == 0 && r.framing == sim::Request::Framing::Memory && r.a == 0x14EB) ||
        (protocol() == 1 && r.code == 0x46 && r.a == 0x0502))
      ++attempts;
  EXPECT_EQ(attempts, protocol() == 0 ? 1 + 6 : 6);
}

// Failed attempts are counted across the whole send, not per program. Five failures on program 1
// and one on program 2 reach six, and the send ends there.
TEST_P(ProgramTransferTest, SendAttemptsAreCountedForTheWholeSend) {
  sim::Controller& c = addProgramController();
  ProgramTransferBuffer b;
  b.select(0);
  b.select(1);
  b.steps[0] = smokingProgram(0);
  b.steps[1] = smokingProgram(1);
  // Program 1 fails five times and then goes through (its sixth attempt);
  // program 2 then has one attempt only, which fails.
  // The answers of a good attempt: four writes of two answers each (name,
  // telegram, two halves), or three block writes.
  const int answersOfAGoodAttempt = protocol() == 0 ? 8 : 3;
  c.injectFault({FaultKind::NoAnswer, 5});
  c.injectFault({FaultKind::NoAnswer, 1, answersOfAGoodAttempt});
  EXPECT_EQ(send(b), rc::NoAnswer);
  // Slot 0 was stored as controller program 1 despite the five failures before it.
  EXPECT_EQ(c.programSteps(1), encodeWireSteps(smokingProgram(0)));
  // Both injected faults were used up, so the expected answers really were consumed.
  EXPECT_EQ(c.pendingFaults(), 0);
  // One attempt at program 2: its first exchange, unanswered, and nothing after it.
  const QList<sim::Request> all = c.requests();
  ASSERT_FALSE(all.isEmpty());
  EXPECT_FALSE(all.back().answered);
  int programTwo = 0;
  for (const sim::Request& r : all)
    if ((r.framing == sim::Request::Framing::Memory && r.a == 0x0310 + 16) ||
        (r.framing == sim::Request::Framing::Block && r.a == 0x0902))
      ++programTwo;
  EXPECT_EQ(programTwo, 1);
}

// Every answer is lost, so each of the six attempts stops at its first request. Ten selected
// programs still cost only six requests.
TEST_P(ProgramTransferTest, ADeadLineCostsSixAttemptsInAll) {
  sim::Controller& c = addProgramController();
  ProgramTransferBuffer b;
  for (int slot = 0; slot < 10; ++slot) b.select(slot);
  c.injectFault({FaultKind::NoAnswer, 0});
  EXPECT_EQ(send(b), rc::NoAnswer);
  EXPECT_EQ(c.requests().size(), 6) << "each attempt ends at its first exchange";
}

// The controller answers four requests and then falls silent. The interrupt arrives while the link
// waits on that silent request, and no attempt follows it.
TEST_P(ProgramTransferTest, InterruptStopsTheSendAndReportsIt) {
  sim::Controller& c = addProgramController();
  ProgramTransferBuffer b;
  for (int slot = 0; slot < 50; ++slot) b.select(slot);
  c.injectFault({FaultKind::NoAnswer, 0, 4});
  interruptAfter(1000);
  EXPECT_EQ(send(b), rc::Interrupted);
  EXPECT_EQ(ResultText(rc::Interrupted), QStringLiteral("Przerwano transmisję z urządzeniem"));
  int unanswered = 0;
  for (const sim::Request& r : c.requests()) unanswered += r.answered ? 0 : 1;
  EXPECT_EQ(unanswered, 1) << "no further attempt once interrupted";
}

// pfb862 is a type that takes no programs.
TEST_P(ProgramTransferTest, ATypeWithoutProgramsDoesNotAnswer) {
  link.protocol = protocol();
  sim::Controller& c =
      addController(3, QStringLiteral("pfb862"), protocol() == 0 ? sim::Protocol::Memory : sim::Protocol::Block);
  EXPECT_FALSE(c.takesPrograms());
  ProgramTransferBuffer b;
  b.select(0);
  if (protocol() == 1) {
    EXPECT_EQ(read(b), rc::NoAnswer);
  } else {
    // The memory protocol answers any address: the window reads as zeros.
    EXPECT_EQ(read(b), rc::Ok);
    EXPECT_EQ(b.steps[0], Steps{});
  }
}

TEST_F(LinkFixture, AShortProgramBlockIsNotTaken) {
  link.protocol = 1;
  sim::Controller& c = addController(3, QStringLiteral("pvx6741"), sim::Protocol::Block);
  // Block 0x0404 holds 40 bytes where a program needs 200. Slot 3 reads program 4 from it.
  c.setBlock(0x0404, QByteArray(40, '\x01'));
  ProgramTransferBuffer b;
  b.select(3);
  EXPECT_EQ(ReadPrograms(port(), 3, 9600, b, nullptr), rc::BadAck);
  // A rejected block leaves the slot empty, as it started.
  EXPECT_EQ(b.steps[3], Steps{});
}

// Commands 9 and 19 as the program window starts them.
TEST_P(ProgramTransferTest, CommandsRunOnTheWorkerWithTheWindowsNumber) {
  // The worker thread runs with the shared buffer singleton, not a local buffer. The completions
  // show the send's command as 19 and the read's as 9.
  sim::Controller& c = addProgramController(QStringLiteral("pv900kor"));
  ProgramTransferBuffer& shared = ProgramTransferBuffer::instance();
  shared = {};
  shared.select(2);
  shared.names[2] = QStringLiteral("Suszenie");
  shared.steps[2] = smokingProgram(2);
  for (int command : {command::SendPrograms, command::ReadPrograms}) {
    bool ended = false;
    auto* thread = new TWatekRs(false, &window, command, command, 1, 3, 9600, protocol());
    thread->setOnTerminate([&] { ended = true; });
    QElapsedTimer guard;
    guard.start();
    while (!ended && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    QCoreApplication::processEvents();
    // Clearing slot 2 after the send means only the read can bring its steps back.
    if (command == command::SendPrograms) shared.steps[2] = {};
  }
  EXPECT_EQ(completions, (QList<std::int64_t>{19, 9}));
  EXPECT_EQ(link.CurrentState.result, rc::Ok);
  EXPECT_EQ(shared.steps[2], smokingProgram(2));
  // Slot 2 was stored as controller program 3.
  EXPECT_EQ(c.programName(3).trimmed(), QStringLiteral("Suszenie"));
  // Resetting the singleton keeps later tests from seeing this test's selection.
  shared = {};
}
