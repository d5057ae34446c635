// The maintenance transactions against simulated controllers on both
// protocols: the setup read and sent, the controller's clock, the clearing
// of the registration buffer, and their worker commands.
#include "link/maintenance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <limits>
#include <stdexcept>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/controllertypes.h"
#include "link/frames.h"
#include "link/maintenancecommands.h"
#include "link/transactions.h"
#include "link/twatekrs.h"
#include "sim/fault.h"
#include "tests/link/linkfixture.h"
#include "tests/link/silentport.h"

using namespace kwzlink;
using linktest::LinkFixture;
using sim::FaultKind;
using sim::Request;

namespace {

// Protocol 0 maps to the memory framing, and any other value maps to the block framing.
sim::Protocol simProtocol(int protocol) { return protocol == 0 ? sim::Protocol::Memory : sim::Protocol::Block; }

// The written data of every protocol-0 write, or the data of every
// protocol-1 function `code`, in order.
QList<Request> writes(const sim::Controller& c) {
  // Keeps memory-data frames and block functions 0x41 and 0x43. Identification and read requests
  // are left out, so tests see only what was written.
  QList<Request> out;
  for (const Request& r : c.requests())
    if (r.framing == Request::Framing::MemoryData ||
        (r.framing == Request::Framing::Block && (r.code == 0x41 || r.code == 0x43)))
      out.append(r);
  return out;
}

QByteArray bytes(std::initializer_list<int> list) {
  QByteArray out;
  // Each int is cut to its low 8 bits through char.
  for (int b : list) out.append(static_cast<char>(b));
  return out;
}

sim::Controller::SetupWords wordsFrom(int first) {
  sim::Controller::SetupWords w{};
  // The words step by 3 from first: wordsFrom(10) gives 10, 13, 16, …, which is why index 1 reads
  // back as 13.
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<std::uint16_t>(first + 3 * static_cast<int>(i));
  return w;
}

}  // namespace

class MaintenanceTest : public LinkFixture {
 protected:
  // The controller identified, as the worker's commands leave the link.
  sim::Controller& identified(int address, const QString& type, int protocol) {
    // The requests from identification are cleared afterwards, so each test counts only the
    // exchange it runs.
    sim::Controller& c = addController(address, type, simProtocol(protocol));
    link.protocol = protocol;
    EXPECT_EQ(IdentifyController(nullptr, port(), 1, address, 9600), rc::Ok);
    c.clearRequests();
    return c;
  }
};

class SetupOnBothProtocols : public MaintenanceTest, public ::testing::WithParamInterface<int> {};

TEST_P(SetupOnBothProtocols, SentWordsReadBackAsTheyWereAndOnlySixtyTravel) {
  const int protocol = GetParam();
  sim::Controller& c = identified(4, QStringLiteral("pvx5300"), protocol);
  SetupTransfer sent;
  // The setup is filled with 100 + i at every index, so index 59 holds 159. Indexes from 60 up are
  // also filled, but the checks below show none of them travel.
  for (int i = 0; i < SetupTransfer::kValues; ++i) sent.values[static_cast<std::size_t>(i)] = 100 + i;
  sent.values[0] = 1234.5;  // halves to the even neighbour
  sent.values[1] = 1235.5;
  sent.values[2] = -1;  // a negative correction keeps its sign
  sent.values[3] = -5;
  sent.values[4] = 32767;
  sent.values[5] = 40000;  // a word above the table's range keeps its 16 bits
  ASSERT_EQ(SendSetup(port(), 4, 9600, sent), rc::Ok);

  const QList<Request> w = writes(c);
  // On protocol 0 the second write is the take-setup telegram. On protocol 1 a single 128-byte
  // block write carries everything.
  ASSERT_EQ(w.size(), protocol == 0 ? 2 : 1);  // protocol 0: then the telegram
  EXPECT_EQ(w[0].a, protocol == 0 ? 0x1600 : 0);
  EXPECT_EQ(w[0].n, protocol == 0 ? 120 : 0);
  // Each word goes low byte first. 1234.5 rounds to 1234 (D2 04) and 1235.5 to 1236 (D4 04). -1
  // becomes FF FF, -5 becomes FB FF, 32767 becomes FF 7F, and 40000 = 0x9C40 becomes 40 9C.
  EXPECT_EQ(w[0].data.left(12), bytes({0xD2, 0x04, 0xD4, 0x04, 0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0x7F, 0x40, 0x9C}));
  if (protocol == 1) {
    ASSERT_EQ(w[0].data.size(), 128);
    // The block write pads after the sixty words (120 bytes) with eight zero bytes.
    EXPECT_EQ(w[0].data.mid(120), QByteArray(8, '\0'));
  }
  // Protocol 0 tells the controller to take the block; protocol 1 needs no telling.
  QList<QPair<int, int>> told;
  if (protocol == 0) told.append({telegram::TakeSetup, 0});
  EXPECT_EQ(c.telegrams(), told);
  const auto taken = c.setup();
  EXPECT_EQ(taken[0], 1234);
  EXPECT_EQ(taken[1], 1236);
  // The controller holds raw 16-bit words, so -1 is stored as 0xFFFF.
  EXPECT_EQ(taken[2], 0xFFFF);
  EXPECT_EQ(taken[59], 159);

  SetupTransfer read;
  // Prefilled with 7 so that every index the read leaves untouched would show up.
  read.values.fill(7);
  ASSERT_EQ(ReadSetup(port(), 4, 9600, read), rc::Ok);
  EXPECT_EQ(read.values[0], 1234);
  EXPECT_EQ(read.values[1], 1236);
  EXPECT_EQ(read.values[2], -1);
  EXPECT_EQ(read.values[3], -5);
  EXPECT_EQ(read.values[4], 32767);
  // 0x9C40 is read back as a signed word: 40000 - 65536 = -25536.
  EXPECT_EQ(read.values[5], 40000 - 65536);
  EXPECT_EQ(read.values[59], 159);
  // Indexes past the sixty words come back as 0, not as the prefilled 7.
  for (int i = 60; i < SetupTransfer::kValues; ++i) EXPECT_EQ(read.values[static_cast<std::size_t>(i)], 0) << i;
  const Request last = c.requests().back();
  // Both protocols read 128 bytes from 0x1600, even though only 120 of them carry words.
  EXPECT_EQ(last.code, protocol == 0 ? memcmd::Read : blockfn::ReadRegisters);
  EXPECT_EQ(last.a, 0x1600);
  EXPECT_EQ(last.n, 128);
}

TEST_P(SetupOnBothProtocols, ReadFaultsAreRetriedSixTimesThenReported) {
  const int protocol = GetParam();
  sim::Controller& c = identified(4, QStringLiteral("pvx372"), protocol);
  c.setSetup(wordsFrom(10));
  SetupTransfer t;
  // Five requests go unanswered and the sixth is answered.
  c.injectFault({FaultKind::NoAnswer, 5});
  ASSERT_EQ(ReadSetup(port(), 4, 9600, t), rc::Ok);  // the sixth attempt gets through
  EXPECT_EQ(t.values[1], 13);

  c.clearRequests();
  // With six bad checks every attempt fails. Each protocol names the failure with its own result
  // code.
  c.injectFault({FaultKind::BadCheck, 6});
  t.values.fill(9);
  EXPECT_EQ(ReadSetup(port(), 4, 9600, t), protocol == 0 ? rc::BadCheck : rc::BadAck);
  EXPECT_EQ(c.requests().size(), 6);
  // The failed read zeroes all values, including the 9 written just before.
  for (const double v : t.values) EXPECT_EQ(v, 0) << "a failed read leaves nothing of an earlier one";
}

TEST_P(SetupOnBothProtocols, AValueNoWordCarriesSendsNothing) {
  const int protocol = GetParam();
  sim::Controller& c = identified(4, QStringLiteral("pvx5300"), protocol);
  SetupTransfer t;
  // 70000 and -40000 lie outside what SetupWordOf accepts (-32768 to 65535), so SendSetup refuses
  // before any request goes on the line.
  t.values[30] = 70000;
  EXPECT_EQ(SendSetup(port(), 4, 9600, t), rc::NothingExchanged);
  t.values[30] = -40000;
  EXPECT_EQ(SendSetup(port(), 4, 9600, t), rc::NothingExchanged);
  EXPECT_TRUE(c.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, SetupOnBothProtocols, ::testing::Values(0, 1),
                         [](const auto& info) { return "protocol" + std::to_string(info.param); });

TEST_F(MaintenanceTest, ASetupTheControllerWasNeverToldToTakeStaysUnused) {
  sim::Controller& c = identified(4, QStringLiteral("pvx5300"), 0);
  c.setSetup(wordsFrom(1));
  // The block goes in; every one of the six "take it" telegrams goes unanswered.
  c.injectFault({FaultKind::NoAnswer, 6, 2});
  SetupTransfer t;
  EXPECT_EQ(SendSetup(port(), 4, 9600, t), rc::NoAnswer);
  // The controller's setup is unchanged: the block was delivered but never taken.
  EXPECT_EQ(c.setup(), wordsFrom(1));
  EXPECT_TRUE(c.telegrams().isEmpty());
}

TEST_F(MaintenanceTest, SetupReadInterruptedEndsAtOnceWith201) {
  sim::Controller& c = identified(4, QStringLiteral("pvx5300"), 1);
  c.injectFault({FaultKind::NoAnswer, 0});
  // The interrupt lands once the settle delay has passed plus 100 ms, during the wait for the
  // first answer. No retry follows it.
  interruptAfter(link.SettleDelay + 100);
  SetupTransfer t;
  EXPECT_EQ(ReadSetup(port(), 4, 9600, t), rc::Interrupted);
  EXPECT_EQ(c.requests().size(), 1);
}

TEST(SetupWords, RoundingAndTheSixteenBits) {
  // Halves round to the even neighbour: -0.5 gives 0 and -1.5 gives -2, which is 0xFFFE. 65535.5
  // rounds to 65536, which has no word, and so does NaN.
  const struct {
    double value;
    std::optional<std::uint16_t> word;
  } cases[] = {{1234.5, 0x04D2},
               {1235.5, 0x04D4},
               {-1, 0xFFFF},
               {-0.5, 0},
               {-1.5, 0xFFFE},
               {65535, 0xFFFF},
               {65535.5, std::nullopt},
               {-32768, 0x8000},
               {-32769, std::nullopt},
               {std::numeric_limits<double>::quiet_NaN(), std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(SetupWordOf(c.value), c.word) << c.value;
  // Words are read back as signed 16-bit values: 0xFFFB gives -5 and 0x8000 gives -32768.
  EXPECT_EQ(SetupValueOfWord(0x04D2), 1234);
  EXPECT_EQ(SetupValueOfWord(0xFFFB), -5);
  EXPECT_EQ(SetupValueOfWord(0x8000), -32768);
}

// --- the clock --------------------------------------------------------------

TEST(ClockBlock, YearWithinItsCentury) {
  const struct {
    int year;
    int stored;
  } cases[] = {{2007, 7}, {1999, 99}, {1901, 1}, {2000, 0}, {2099, 99}, {1900, 1900}, {2100, 2100}};
  for (const auto& c : cases) {
    const ClockBlock b = ClockBlockOf(*DateTime::fromParts(c.year, 11, 30, 23, 58, 9));
    EXPECT_EQ(b.year(), c.stored) << c.year;
    // The six words run year, month, day, hour, minute, second.
    EXPECT_EQ(b.words, (std::array<std::uint16_t, 6>{static_cast<std::uint16_t>(c.stored), 11, 30, 23, 58, 9}));
  }
}

TEST_F(MaintenanceTest, DigitClockGetsTwelveDigitsUnitsFirst) {
  sim::Controller& c = identified(4, QStringLiteral("pvx372"), 0);
  ASSERT_EQ(SetClock(port(), 4, 9600, ClockBlockOf(*DateTime::fromParts(2007, 12, 31, 23, 59, 58))), rc::Ok);
  const QList<Request> w = writes(c);
  ASSERT_EQ(w.size(), 1);
  EXPECT_EQ(w[0].a, 0xC050);
  // Each two-digit field goes units digit first, seconds first. For 23:59:58 on 31.12.2007 that
  // gives 58 as 8,5, then 59, 23, 31, 12, and year 7 as 7,0.
  EXPECT_EQ(w[0].data, bytes({8, 5, 9, 5, 3, 2, 1, 3, 2, 1, 7, 0}));
  const sim::SimClock set = c.state().clock;
  EXPECT_EQ(set, (sim::SimClock{7, 12, 31, 23, 59, 58}));
}

TEST_F(MaintenanceTest, BlockProtocolClockGoesInOneShortWrite) {
  sim::Controller& c = identified(4, QStringLiteral("pvx6741"), 1);
  ASSERT_EQ(SetClock(port(), 4, 9600, ClockBlockOf(*DateTime::fromParts(1999, 2, 3, 4, 5, 6))), rc::Ok);
  const QList<Request> w = writes(c);
  ASSERT_EQ(w.size(), 1);
  EXPECT_EQ(w[0].code, 0x41);
  // The six bytes are year 99, then month, day, hour, minute and second, one byte each.
  EXPECT_EQ(w[0].data, bytes({99, 2, 3, 4, 5, 6}));
  EXPECT_EQ(c.state().clock, (sim::SimClock{99, 2, 3, 4, 5, 6}));
}

TEST_F(MaintenanceTest, BinaryClockOfTheRecorderThenTelegram17) {
  sim::Controller& c = identified(4, QStringLiteral("hqr5917"), 0);
  ASSERT_EQ(SetClock(port(), 4, 9600, ClockBlockOf(*DateTime::fromParts(2026, 7, 8, 9, 10, 11))), rc::Ok);
  const QList<Request> w = writes(c);
  ASSERT_EQ(w.size(), 2);
  EXPECT_EQ(w[0].a, 0x0030);
  // Seconds come first and the two-digit year 26 last, with a zero byte between the hour and the
  // day.
  EXPECT_EQ(w[0].data, bytes({11, 10, 9, 0, 8, 7, 26}));
  EXPECT_EQ(c.telegrams(), (QList<QPair<int, int>>{{telegram::TakeClock, 0}}));
  EXPECT_EQ(c.state().clock, (sim::SimClock{26, 7, 8, 9, 10, 11}));
}

TEST_F(MaintenanceTest, RunningControllerKeepsItsClock) {
  for (const int protocol : {0, 1}) {
    // Each protocol uses its own address, because both controllers sit on the same line and the
    // first is still there.
    sim::Controller& c = identified(protocol == 0 ? 4 : 5, QStringLiteral("pvx5300"), protocol);
    c.updateState([](sim::ControllerState& s) {
      // With status 2, SetClock answers ProcessRunning, writes nothing and leaves the controller's
      // clock as set here.
      s.status = 2;
      s.clock = {26, 1, 2, 3, 4, 5};
    });
    EXPECT_EQ(SetClock(port(), c.address(), 9600, ClockBlockOf(*DateTime::fromParts(2026, 5, 5))), rc::ProcessRunning);
    EXPECT_TRUE(writes(c).isEmpty()) << protocol;
    EXPECT_EQ(c.state().clock, (sim::SimClock{26, 1, 2, 3, 4, 5}));
  }
  EXPECT_EQ(ResultText(rc::ProcessRunning), QStringLiteral("Nie można wykonać. Urządzenie w trakcie procesu."));
}

TEST_F(MaintenanceTest, AClockIsNotWrittenWhileTheStateCannotBeRead) {
  sim::Controller& c = identified(4, QStringLiteral("pvx914"), 1);
  // Three unanswered requests are enough for SetClock to give up with NoAnswer before any clock
  // write.
  c.injectFault({FaultKind::NoAnswer, 3});
  EXPECT_EQ(SetClock(port(), 4, 9600, ClockBlockOf(*DateTime::fromParts(2026, 5, 5))), rc::NoAnswer);
  EXPECT_TRUE(writes(c).isEmpty());
}

TEST_F(MaintenanceTest, TypesWithoutASettableClockEndWith200AndWriteNothing) {
  const struct {
    const char* type;
    int protocol;
  } cases[] = {{"pvn417", 1}, {"pvn417", 0}, {"hqr5917", 1}, {"tdz6000", 1}};
  int address = 1;
  for (const auto& k : cases) {
    // The address goes up with each case so that every controller added to the shared line is
    // distinct.
    sim::Controller& c = identified(address++, QString::fromLatin1(k.type), k.protocol);
    EXPECT_EQ(SetClock(port(), c.address(), 9600, ClockBlockOf(*DateTime::fromParts(2026, 5, 5))), rc::NoAnswer)
        << k.type;
    EXPECT_TRUE(c.requests().isEmpty()) << k.type;
  }
  EXPECT_EQ(ResultText(rc::NoAnswer), QStringLiteral("brak połączenia"));
}

// --- the registration buffer ---------------------------------------------------

class ClearTest : public MaintenanceTest {
 protected:
  sim::Controller& withRecords(int protocol, const QString& type = QStringLiteral("pvx5300")) {
    sim::Controller& c = identified(4, type, protocol);
    c.updateState([](sim::ControllerState& s) {
      // The positions differ, so the buffer holds records; a successful clear leaves them equal.
      s.writePos = 0x3000;
      s.readPos = 0x2400;
    });
    return c;
  }
  // The lock word writes and telegrams in order: "L1", "L0", "T111".
  static QStringList lockSteps(const sim::Controller& c) {
    QStringList out;
    for (const Request& r : c.requests()) {
      if (r.framing != Request::Framing::MemoryData) continue;
      // The lock is read from the first data byte written at 0x14E5, and the telegram from the
      // third data byte written at 0x14EB.
      if (r.a == 0x14E5) out.append(QStringLiteral("L%1").arg(static_cast<int>(r.data[0])));
      if (r.a == 0x14EB) out.append(QStringLiteral("T%1").arg(static_cast<std::uint8_t>(r.data[2])));
    }
    return out;
  }
};

TEST_F(ClearTest, MemoryProtocolLocksClearsAndReleases) {
  sim::Controller& c = withRecords(0);
  ASSERT_EQ(ClearBuffer(port(), 4, 9600, link.TypeText), rc::Ok);
  // The lock is set, then the clear telegram goes out, then the lock is released, in that order.
  EXPECT_EQ(lockSteps(c), (QStringList{QStringLiteral("L1"), QStringLiteral("T111"), QStringLiteral("L0")}));
  const sim::ControllerState s = c.state();
  EXPECT_EQ(s.readPos, s.writePos);
  EXPECT_FALSE(c.registrationHeld());
}

TEST_F(ClearTest, ClearRefusedStillReleasesTheLockAndReportsTheClear) {
  sim::Controller& c = withRecords(0);
  // The lock goes in (frame and data), then every clear telegram is refused.
  c.injectFault({FaultKind::WrongAck, 8, 2});
  EXPECT_EQ(ClearBuffer(port(), 4, 9600, link.TypeText), rc::BadAck);
  EXPECT_EQ(lockSteps(c), (QStringList{QStringLiteral("L1"), QStringLiteral("L0")}));
  EXPECT_FALSE(c.registrationHeld());
  // The positions still differ, so nothing was cleared.
  EXPECT_NE(c.state().readPos, c.state().writePos);
}

TEST_F(ClearTest, InterruptedClearStopsAtOnceButTheLockIsReleased) {
  sim::Controller& c = withRecords(0);
  c.injectFault({FaultKind::NoAnswer, 1, 2});  // the clear telegram goes unacknowledged
  // "Przerwij" pressed once, while the link waits for that acknowledgement.
  const std::int64_t at = clock.tickMs() + 500;
  bool pressed = false;
  clock.onSleep = [&](std::int64_t tick) {
    // The pressed flag sets the request only once, so any later change to it by the link is not
    // undone by the hook.
    if (!pressed && tick >= at) link.InterruptRequest = pressed = true;
  };
  EXPECT_EQ(ClearBuffer(port(), 4, 9600, link.TypeText), rc::Interrupted);
  // The release goes out with the request held off, and the request stays.
  EXPECT_TRUE(link.InterruptRequest);
  const QStringList steps = lockSteps(c);
  ASSERT_FALSE(steps.isEmpty());
  EXPECT_EQ(steps.front(), QStringLiteral("L1"));
  EXPECT_EQ(steps.back(), QStringLiteral("L0"));
  EXPECT_FALSE(c.registrationHeld());
}

TEST_F(ClearTest, LockThatMayHaveGoneInIsReleasedToo) {
  sim::Controller& c = withRecords(0);
  // The lock's data gets in but its confirmation is wrong, eight times.
  for (int i = 0; i < 8; ++i) c.injectFault({FaultKind::BadCheck, 1, 1});
  EXPECT_EQ(ClearBuffer(port(), 4, 9600, link.TypeText), rc::BadConfirmation);
  EXPECT_EQ(lockSteps(c).back(), QStringLiteral("L0"));
  EXPECT_FALSE(c.registrationHeld());
}

TEST_F(ClearTest, BlockProtocolMovesTheReadPositionInOneRequest) {
  sim::Controller& c = withRecords(1);
  ASSERT_EQ(ClearBuffer(port(), 4, 9600, link.TypeText), rc::Ok);
  // The block protocol needs neither lock nor telegram: a single function 0x44 with A = 0 does the
  // clear.
  ASSERT_EQ(c.requests().size(), 1);
  EXPECT_EQ(c.requests()[0].code, 0x44);
  EXPECT_EQ(c.requests()[0].a, 0);
  const sim::ControllerState s = c.state();
  EXPECT_EQ(s.readPos, s.writePos);
}

TEST_F(ClearTest, BlockProtocolTriesNineTimesButNotAfterAnInterrupt) {
  sim::Controller& c = withRecords(1);
  // A count of 0 leaves every request unanswered here, so all nine tries are used.
  c.injectFault({FaultKind::NoAnswer, 0});
  EXPECT_EQ(ClearBuffer(port(), 4, 9600, link.TypeText), rc::NoAnswer);
  EXPECT_EQ(c.requests().size(), 9);
  c.clearRequests();
  interruptAfter(100);
  EXPECT_EQ(ClearBuffer(port(), 4, 9600, link.TypeText), rc::Interrupted);
  // After the interrupt no further try is made.
  EXPECT_EQ(c.requests().size(), 1);
}

TEST_F(ClearTest, OlderModelWithEqualPagesGetsOnlyTheStateRequest) {
  sim::Controller& c = identified(2, QStringLiteral("tdz6000"), 1);
  c.updateState([](sim::ControllerState& s) {
    s.writePos = 40;
    s.readPos = 40;
  });
  c.clearRequests();
  // With both positions at 40, only the state request (0x46) is sent.
  ASSERT_EQ(ClearBuffer(port(), 2, 9600, kTdzTypeText), rc::Ok);
  ASSERT_EQ(c.requests().size(), 1);
  EXPECT_EQ(c.requests()[0].code, 0x46);

  c.updateState([](sim::ControllerState& s) { s.writePos = 57; });
  c.clearRequests();
  ASSERT_EQ(ClearBuffer(port(), 2, 9600, kTdzTypeText), rc::Ok);
  ASSERT_EQ(c.requests().size(), 2);
  // After writePos moves to 57, a second request (0x44, sub-code 2, A = 57) moves readPos up to
  // it.
  EXPECT_EQ(c.requests()[1].code, 0x44);
  EXPECT_EQ(c.requests()[1].subCode, 2);
  EXPECT_EQ(c.requests()[1].a, 57);
  EXPECT_EQ(c.state().readPos, 57);
}

// --- the worker commands ----------------------------------------------------------

class MaintenanceCommandTest : public LinkFixture {
 protected:
  MaintenanceCommandTest()
      : window([this](const PostedMessage& m) {
          // Records wParam and lParam of each Completion message; run() takes its result from the
          // lParam.
          if (m.message == msg::Completion) completions.append({m.wParam, m.lParam});
        }) {}

  // The controller of the next command, as a window loads it from its record.
  void current(const QString& storedType, int protocol, int address = 4) {
    // Reset first, so fields not set here, such as the speed, keep their defaults; the type text
    // stays as the record stores it.
    link.Current = {};
    link.Current.id = 3;
    link.Current.port = 1;
    link.Current.address = address;
    link.Current.protocol = protocol;
    link.Current.typeText = storedType;
  }

  ResultCode run(int command, std::intptr_t parameter) {
    const CurrentController& c = link.Current;
    bool terminated = false;
    auto* thread = new TWatekRs(false, &window, parameter, command, c.port, c.address, c.speed, c.protocol);
    // The callback flips a local flag that the loop below polls.
    thread->setOnTerminate([&] { terminated = true; });
    QElapsedTimer guard;
    guard.start();
    while (!terminated && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(terminated) << "the thread did not end";
    QCoreApplication::processEvents();
    // -999 means no completion arrived.
    return completions.isEmpty() ? -999 : static_cast<ResultCode>(completions.back().second);
  }

  // Requests other than those of the identification.
  static QList<Request> beyondIdentification(const sim::Controller& c) {
    QList<Request> out;
    for (const Request& r : c.requests())
      if (!(r.code == memcmd::Identify || (r.code == blockfn::ReadBlock && r.a == 0))) out.append(r);
    return out;
  }

  MessageReceiver window;
  QList<QPair<std::int64_t, std::int64_t>> completions;
};

TEST_F(MaintenanceCommandTest, SetupCommandsIdentifyFirstAndRefuseAnotherType) {
  sim::Controller& c = addController(4, QStringLiteral("pvx372"), sim::Protocol::Block);
  c.setSetup(wordsFrom(5));
  SetupTransfer t;
  const struct {
    const char* stored;
    ResultCode expected;
  } cases[] = {{"TYP: pvx5300", rc::OtherType}, {"", rc::OtherType}, {"typ: pvx372", rc::Ok}, {"TYP: pvx372", rc::Ok}};
  for (const auto& k : cases) {
    for (const int cmd : {command::ReadSetup, command::SendSetup}) {
      c.clearRequests();
      current(QString::fromLatin1(k.stored), 1);
      EXPECT_EQ(run(cmd, reinterpret_cast<std::intptr_t>(&t)), k.expected) << k.stored << " " << cmd;
      // The completion's wParam carries back the parameter handed to the thread.
      EXPECT_EQ(completions.back().first, reinterpret_cast<std::intptr_t>(&t));
      ASSERT_FALSE(c.requests().isEmpty());
      EXPECT_EQ(c.requests().front().code, blockfn::ReadBlock) << "identified first";
      if (k.expected != rc::Ok) {
        EXPECT_TRUE(beyondIdentification(c).isEmpty()) << k.stored;
      }
    }
  }
  // Each type that matches runs a read and then a send of the same transfer, so the setup ends up
  // as it started.
  EXPECT_EQ(c.setup(), wordsFrom(5)) << "what was read is what went back";
  EXPECT_EQ(ResultText(rc::OtherType), QStringLiteral("Sterownik zgłasza inny typ niż zapisany na liście sterowników"));
}

TEST_F(MaintenanceCommandTest, TheTumblersStateBlockIsNeverTakenForASetup) {
  sim::Controller& block = addController(6, QStringLiteral("pvn417"), sim::Protocol::Block);
  sim::Controller& memory = addController(7, QStringLiteral("pvn417"), sim::Protocol::Memory);
  SetupTransfer t;
  t.values[0] = 99;
  for (const int cmd : {command::ReadSetup, command::SendSetup}) {
    current(QStringLiteral("TYP: pvn417"), 1, 6);
    // pvn417 on the block protocol gets NoSetupBlock after identification alone, for both
    // commands.
    EXPECT_EQ(run(cmd, reinterpret_cast<std::intptr_t>(&t)), rc::NoSetupBlock);
    EXPECT_TRUE(beyondIdentification(block).isEmpty());
  }
  EXPECT_TRUE(block.blockWrites().isEmpty());
  // On the memory protocol its setup block is where every type keeps it.
  current(QStringLiteral("TYP: pvn417"), 0, 7);
  EXPECT_EQ(run(command::SendSetup, reinterpret_cast<std::intptr_t>(&t)), rc::Ok);
  EXPECT_EQ(memory.setup()[0], 99);
  current(QStringLiteral("tdz6000"), 1, 2);
  // The controller is added after Current is set; this is enough because the thread starts only
  // inside run().
  addController(2, QStringLiteral("tdz6000"), sim::Protocol::Block);
  EXPECT_EQ(run(command::ReadSetup, reinterpret_cast<std::intptr_t>(&t)), rc::NoSetupBlock);
}

TEST_F(MaintenanceCommandTest, ClockAndClearIdentifyThenRunAndCompleteWithTheirParameter) {
  sim::Controller& c = addController(4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  current(QStringLiteral("TYP: pvx5300"), 0);
  ClockBlock clock = ClockBlockOf(*DateTime::fromParts(2030, 6, 7, 8, 9, 10));
  EXPECT_EQ(run(command::SetClock, reinterpret_cast<std::intptr_t>(&clock)), rc::Ok);
  EXPECT_EQ(c.requests().front().code, memcmd::Identify);
  EXPECT_EQ(c.state().clock, (sim::SimClock{30, 6, 7, 8, 9, 10}));

  c.clearRequests();
  // The clear command's parameter is its own command number, and the completion echoes that number
  // as wParam.
  EXPECT_EQ(run(command::IdentifyAndClearBuffer, command::IdentifyAndClearBuffer), rc::Ok);
  EXPECT_EQ(completions.back().first, command::IdentifyAndClearBuffer);
  EXPECT_EQ(c.requests().front().code, memcmd::Identify);
  EXPECT_EQ(c.telegrams().back(), (QPair<int, int>{telegram::ClearBuffer, 0}));
}

// A port that fails in a way no exchange expects.
class ThrowingPort final : public linktest::SilentPort {
 public:
  bool write(const QByteArray&) override { throw std::runtime_error("driver gone"); }
};

TEST_F(MaintenanceCommandTest, AFailureInsideAnyOfThemStillCompletes) {
  // Every port the link makes, whatever its number, throws on its first write.
  link.ports.setFactory([](int) { return std::make_unique<ThrowingPort>(); });
  SetupTransfer setup;
  ClockBlock clock;
  const struct {
    int command;
    std::intptr_t parameter;
    const char* box;
  } cases[] = {{command::ReadSetup, reinterpret_cast<std::intptr_t>(&setup), "Thread: 104"},
               {command::SendSetup, reinterpret_cast<std::intptr_t>(&setup), "Thread: 105"},
               {command::SetClock, reinterpret_cast<std::intptr_t>(&clock), "Thread: 115"},
               {command::IdentifyAndClearBuffer, command::IdentifyAndClearBuffer, "Thread: 122"}};
  for (const auto& k : cases) {
    current(QStringLiteral("TYP: pvx5300"), 0);
    dialogs.clear();
    const qsizetype before = completions.size();
    run(k.command, k.parameter);
    EXPECT_EQ(completions.size(), before + 1) << k.box;
    // Each command shows one message box with its own text and still posts exactly one completion.
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromLatin1(k.box)});
  }
}

// The "TYP:" prefix is matched without case. A longer name matches a copy cut one character short,
// while pvx3721 and pvx372 do not match. An empty type matches nothing, not even another empty
// one.
TEST(SameControllerType, EitherSpellingAndACutField) {
  EXPECT_TRUE(SameControllerType(QStringLiteral("TYP: pvx372"), QStringLiteral("typ: pvx372")));
  EXPECT_TRUE(SameControllerType(QStringLiteral("tdz6000"), QStringLiteral("tdz6000")));
  EXPECT_TRUE(SameControllerType(QStringLiteral("TYP: xq1000abcd"), QStringLiteral("TYP: xq1000abc")));
  EXPECT_FALSE(SameControllerType(QStringLiteral("TYP: pvx3721"), QStringLiteral("TYP: pvx372")));
  EXPECT_FALSE(SameControllerType(QStringLiteral("TYP: pvx372"), QString()));
  EXPECT_FALSE(SameControllerType(QString(), QString()));
}
