// The three exchanges against simulated controllers: what goes on the wire,
// what comes back, and the result code of every kind of fault.
#include <gtest/gtest.h>

#include <functional>

#include "link/checksums.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "platform/tracedport.h"
#include "sim/fault.h"
#include "sim/wire.h"
#include "tests/link/forwardingsimport.h"
#include "tests/link/linkfixture.h"

using namespace kwzlink;
using linktest::FaultCase;
using linktest::LinkFixture;
using platform::Parity;
using sim::FaultKind;

namespace {

std::string faultName(FaultKind k) { return sim::faultKindName(k).toStdString(); }

}  // namespace

class MemoryExchangeTest : public LinkFixture {
 protected:
  MemoryExchangeTest() : controller(addController(3, QStringLiteral("TYP: pvx5300"), sim::Protocol::Memory)) {
    controller.pokeMemory(0x3000, QByteArray::fromHex("0102030405060708090A"));
  }
  ResultCode read10(int N = 10) { return MemoryExchange(port(), 3, memcmd::Read, 0x3000, N, {}, buffer()); }
  sim::Controller& controller;
};

TEST_F(MemoryExchangeTest, ReadTakesTheBlockAndMarksOnlyTheAddressBytes) {
  ASSERT_EQ(read10(), rc::Ok);
  EXPECT_EQ(bufferBytes(10), QByteArray::fromHex("0102030405060708090A"));
  const auto sent = simPort().written();
  ASSERT_EQ(sent.size(), MemoryFrame::kSize);
  for (int i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].settings.parity, i < 2 ? Parity::Mark : Parity::Space) << i;
    EXPECT_EQ(sent[i].settings.stopBits, 1) << i;
  }
  EXPECT_EQ(controller.requests().size(), 1);
}

TEST_F(MemoryExchangeTest, EveryFaultOfARead) {
  const FaultCase cases[] = {
      {FaultKind::NoAnswer, rc::NoAnswer},        {FaultKind::LateAnswer, rc::NoAnswer},
      {FaultKind::WrongAck, rc::BadAck},          {FaultKind::BadCheck, rc::BadCheck},
      {FaultKind::Truncated, rc::ReadDataFailed}, {FaultKind::GarbageBefore, rc::BadAck},
  };
  expectEachFault(controller, cases, [&] { return read10(); });
  controller.clearFaults();
  EXPECT_EQ(read10(), rc::Ok);
}

TEST_F(MemoryExchangeTest, WrongAcknowledgementEndsTheExchange) {
  controller.injectFault({FaultKind::WrongAck});
  EXPECT_EQ(read10(), rc::BadAck);
  EXPECT_EQ(simPort().written().size(), MemoryFrame::kSize);  // nothing more was sent
}

TEST_F(MemoryExchangeTest, WriteIsConfirmed) {
  const QByteArray data = QByteArray::fromHex("A1B2C3");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
  ASSERT_EQ(MemoryExchange(port(), 3, memcmd::Write, 0x3100, 3, {bytes, 3}, {}), rc::Ok);
  EXPECT_EQ(controller.peekMemory(0x3100, 3), data);
  // The data follow the frame with their own check byte.
  const auto sent = simPort().written();
  ASSERT_EQ(sent.size(), MemoryFrame::kSize + 4);
  EXPECT_EQ(sent.back().value, xorCheck(data));
}

TEST_F(MemoryExchangeTest, WriteFaults) {
  const std::uint8_t data[2] = {7, 8};
  const FaultCase cases[] = {
      {FaultKind::BadCheck, rc::BadConfirmation, 1},  // acknowledged, wrongly confirmed
      {FaultKind::NoAnswer, rc::NoConfirmation, 1},   // acknowledged, never confirmed
      {FaultKind::WrongAck, rc::BadAck},
  };
  expectEachFault(controller, cases, [&] { return MemoryExchange(port(), 3, memcmd::Write, 0x3100, 2, data, {}); });
}

TEST_F(MemoryExchangeTest, InterruptDuringTheConfirmationWaitGives201AtOnce) {
  const std::uint8_t data[2] = {7, 8};
  controller.injectFault({FaultKind::NoAnswer, 1, 1});
  const std::int64_t start = clock.tickMs();
  interruptAfter(150);  // past the acknowledgement and the 100 ms before the data
  EXPECT_EQ(MemoryExchange(port(), 3, memcmd::Write, 0x3100, 2, data, {}), rc::Interrupted);
  EXPECT_LT(clock.tickMs() - start, 300);  // far from the 1500 ms of the time-out
}

TEST_F(MemoryExchangeTest, ClosedPortSendsNothing) {
  platform::SerialPort* p = link.ports.primary(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MemoryExchange(*p, 3, memcmd::Read, 0x3000, 10, {}, buffer()), rc::PortNotOpen);
  EXPECT_TRUE(line.sent().isEmpty());
}

TEST_F(MemoryExchangeTest, OtherAddressStaysSilent) {
  EXPECT_EQ(MemoryExchange(port(), 4, memcmd::Read, 0x3000, 10, {}, buffer()), rc::NoAnswer);
}

TEST_F(MemoryExchangeTest, AnswerBufferTooSmallIsRefusedBeforeSending) {
  std::uint8_t small[4];
  EXPECT_EQ(MemoryExchange(port(), 3, memcmd::Read, 0x3000, 10, {}, small), rc::NothingExchanged);
  EXPECT_TRUE(line.sent().isEmpty());
}

class BlockExchangeTest : public LinkFixture {
 protected:
  BlockExchangeTest() : controller(addController(7, QStringLiteral("TYP: pvx5300"), sim::Protocol::Block)) {
    link.protocol = 1;
    controller.pokeRegisters(0x3000, QByteArray::fromHex("11223344556677889900"));
  }
  ResultCode read5() { return BlockExchange(port(), 7, blockfn::ReadRegisters, 0x3000, 5, buffer()); }
  sim::Controller& controller;
};

TEST_F(BlockExchangeTest, RegisterDataStartTheBuffer) {
  buffer()[10] = 0xEE;
  ASSERT_EQ(read5(), rc::Ok);
  EXPECT_EQ(bufferBytes(10), QByteArray::fromHex("11223344556677889900"));
  EXPECT_EQ(buffer()[10], 0xEE);  // nothing beyond the data is touched
  for (const auto& b : simPort().written()) {
    EXPECT_EQ(b.settings.parity, Parity::None);
    EXPECT_EQ(b.settings.stopBits, 2);
  }
}

TEST_F(BlockExchangeTest, AfterAMemoryExchangeTheLineGoesBackToNoParityAndTwoStopBits) {
  sim::Controller& old = addController(3, QStringLiteral("TYP: pvx5300"), sim::Protocol::Memory);
  old.pokeMemory(0x10, QByteArray(4, '\x05'));
  ASSERT_EQ(MemoryExchange(port(), 3, memcmd::Read, 0x10, 4, {}, buffer()), rc::Ok);
  line.clearSent();
  ASSERT_EQ(read5(), rc::Ok);
  const auto sent = line.sent();
  ASSERT_EQ(sent.size(), 8);
  for (const auto& b : sent) {
    EXPECT_EQ(b.settings.parity, Parity::None);
    EXPECT_EQ(b.settings.stopBits, 2);
  }
}

TEST_F(BlockExchangeTest, EveryFaultOfARegisterRead) {
  const FaultCase cases[] = {
      {FaultKind::NoAnswer, rc::NoAnswer},  {FaultKind::LateAnswer, rc::NoAnswer},  {FaultKind::BadCheck, rc::BadAck},
      {FaultKind::Truncated, rc::NoAnswer}, {FaultKind::GarbageBefore, rc::BadAck}, {FaultKind::WrongAck, rc::NoAnswer},
  };
  expectEachFault(controller, cases, [&] { return read5(); });
}

TEST_F(BlockExchangeTest, EveryFaultOfABlockRead) {
  const FaultCase cases[] = {
      {FaultKind::NoAnswer, rc::NoAnswer},
      {FaultKind::LateAnswer, rc::NoAnswer},
      {FaultKind::BadCheck, rc::BadCheck},
      {FaultKind::Truncated, rc::NoAnswer},
      // Noise shifts the header: its "length" is then the answer's address
      // and function, far more than ever comes.
      {FaultKind::GarbageBefore, rc::NoAnswer},
  };
  expectEachFault(controller, cases, [&] { return BlockExchange(port(), 7, blockfn::ReadBlock, 0, 0, buffer()); });
}

TEST_F(BlockExchangeTest, LengthOf127IsReadWithOneMoreByteOnThePrimaryDriverOnly) {
  QByteArray payload(125, '\0');
  for (int i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i + 1);
  controller.setBlock(9, payload);
  ASSERT_EQ(BlockExchange(port(), 7, blockfn::ReadBlock, 9, 0, buffer()), rc::Ok);
  EXPECT_EQ(bufferBytes(125), payload);

  link.alternativeDriver = true;
  EXPECT_EQ(BlockExchange(port(), 7, blockfn::ReadBlock, 9, 0, buffer()), rc::BadCheck);
}

TEST_F(BlockExchangeTest, AlternativeDriverUsesItsOwnPortAndRaisesRtsWhileSending) {
  link.alternativeDriver = true;
  link.lineSpeed = 9600;
  platform::SerialPort* primary = link.ports.primary(1);  // made, never opened
  ASSERT_EQ(BlockExchange(*primary, 7, blockfn::ReadRegisters, 0x3000, 5, buffer()), rc::Ok);
  EXPECT_EQ(bufferBytes(10), QByteArray::fromHex("11223344556677889900"));
  EXPECT_FALSE(primary->isOpen());
  ASSERT_EQ(portsMade(), 2);
  const QStringList calls = simPort(1).calls();
  const auto rtsOn = calls.indexOf(QStringLiteral("rts on"));
  ASSERT_GE(rtsOn, 0) << calls.join(", ").toStdString();
  EXPECT_GT(calls.indexOf(QStringLiteral("rts off")), rtsOn);
  EXPECT_TRUE(calls.contains(QStringLiteral("configure 9600 2 none")));
}

TEST_F(BlockExchangeTest, AlternativePortThatCannotOpenGives200) {
  link.alternativeDriver = true;
  platform::SerialPort* primary = link.ports.primary(1);
  platform::SerialPort* alt = link.ports.alternative(1);
  static_cast<sim::SimPort*>(alt)->setOpenError(platform::PortError::InUse);
  EXPECT_EQ(BlockExchange(*primary, 7, blockfn::ReadRegisters, 0x3000, 5, buffer()), rc::NoAnswer);
  EXPECT_TRUE(line.sent().isEmpty());
}

TEST_F(BlockExchangeTest, RegistrationImageWaitsTenReplyUnits) {
  // The controller keeps the image request unanswered: the wait shows its length.
  controller.injectFault({FaultKind::NoAnswer});
  const std::int64_t start = clock.tickMs();
  EXPECT_EQ(BlockExchange(port(), 7, blockfn::Registration, 0x0100, 0, buffer()), rc::NoAnswer);
  const std::int64_t waited = clock.tickMs() - start;
  EXPECT_GE(waited, 10 * 1500);
  EXPECT_LT(waited, 10 * 1500 + 200);
  // A counter request gets its five bytes and one reply unit.
  EXPECT_EQ(BlockExchange(port(), 7, blockfn::Registration, 0x0000, 0, buffer()), rc::Ok);
}

TEST_F(BlockExchangeTest, ShortAnswersOfTheWriteFunctions) {
  for (int i = 0; i < 128; ++i) buffer()[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const QByteArray sent = bufferBytes(128);
  EXPECT_EQ(BlockExchange(port(), 7, blockfn::Write128, 0x0002, 0x0100, buffer()), rc::Ok);
  const auto requests = controller.requests();
  ASSERT_FALSE(requests.isEmpty());
  EXPECT_EQ(requests.back().data, sent);
  // The five-byte answer is left at the start of the buffer.
  EXPECT_EQ(bufferBytes(2), QByteArray::fromHex("0743"));
  controller.injectFault({FaultKind::BadCheck});
  EXPECT_EQ(BlockExchange(port(), 7, blockfn::Write128, 0x0002, 0x0100, buffer()), rc::BadCheck);
}

// Answers that come too late for their own request and reach the link
// while it waits for another one's: whole, CRC right, and still not the
// answer to the request on the line.
TEST_F(BlockExchangeTest, LateAnswerToAnEarlierRequestIsNotTakenForTheCurrentOne) {
  line.setLineSpeedEmulation(true);
  sim::Controller& other = addController(3, QStringLiteral("TYP: pvx5300"), sim::Protocol::Block);
  other.pokeRegisters(0x3000, QByteArray::fromHex("AAAAAAAAAAAAAAAAAAAA"));
  struct Request {
    int address, function, A, N;
  };
  const struct {
    const char* what;
    sim::Controller& late;
    Request earlier, current;
    int lateMs;  // just past the earlier request's own time-out
  } cases[] = {
      {"another controller's registers",
       other,
       {3, blockfn::ReadRegisters, 0x3000, 5},
       {7, blockfn::ReadRegisters, 0x3000, 5},
       2 * 1500 + 100},
      {"the clock write's acknowledgement",
       controller,
       {7, blockfn::WriteShort, 0, 6},
       {7, blockfn::Write128, 0x0002, 0x0100},
       2 * 1500 + 100},
      {"the previous registration block",
       controller,
       {7, blockfn::Registration, 0x0101, 0 << 8},
       {7, blockfn::Registration, 0x0101, 1 << 8},
       10 * 1500 + 100},
  };
  for (const auto& c : cases) {
    c.late.injectFault({FaultKind::LateAnswer, 1, 0, c.lateMs});
    const Request& e = c.earlier;
    EXPECT_EQ(BlockExchange(port(), e.address, e.function, e.A, e.N, buffer()), rc::NoAnswer) << c.what;
    const Request& now = c.current;
    EXPECT_EQ(BlockExchange(port(), now.address, now.function, now.A, now.N, buffer()), rc::BadAck) << c.what;
    clock.sleepMs(30000);  // both answers are in
    port().discardInput();
    // Nothing of the mismatch stays behind: the request asked again is answered.
    EXPECT_EQ(BlockExchange(port(), now.address, now.function, now.A, now.N, buffer()), rc::Ok) << c.what;
  }
  EXPECT_EQ(buffer()[2], 1);  // the registration block asked for
}

// A refusal (the Modbus exception answer) is the controller's answer to this
// request: the exchange leaves it in the buffer as it always did.
TEST_F(BlockExchangeTest, ExceptionAnswerIsStillTheAnswerToItsRequest) {
  controller.injectFault({FaultKind::WrongAck});
  EXPECT_EQ(BlockExchange(port(), 7, blockfn::Write128, 0x0002, 0x0100, buffer()), rc::Ok);
  EXPECT_EQ(bufferBytes(3), QByteArray::fromHex("07C301"));
}

TEST_F(BlockExchangeTest, InterruptEndsTheWaitAtOnce) {
  controller.injectFault({FaultKind::NoAnswer});
  const std::int64_t start = clock.tickMs();
  interruptAfter(100);
  EXPECT_EQ(read5(), rc::Interrupted);
  EXPECT_LT(clock.tickMs() - start, 200);
}

// While an answer is coming in, byte after byte, "Przerwij" ends the wait
// at the next byte, not at the end of the answer or of a waiting step.
TEST_F(BlockExchangeTest, InterruptWhileAnAnswerComesInEndsTheWaitAtOnce) {
  line.setLineSpeedEmulation(true);  // the registration block takes 4.7 s
  const std::int64_t start = clock.tickMs();
  interruptAfter(1005);
  EXPECT_EQ(BlockExchange(port(), 7, blockfn::Registration, 0x0101, 0, buffer()), rc::Interrupted);
  EXPECT_LE(clock.tickMs() - start, 1005 + 2);
}

TEST_F(BlockExchangeTest, UnknownFunctionLeavesMinusOne) {
  EXPECT_EQ(BlockExchange(port(), 7, 0x17, 0, 0, buffer()), rc::NothingExchanged);
}

class PrefixedExchangeTest : public LinkFixture {
 protected:
  PrefixedExchangeTest() : controller(addController(2, QStringLiteral("tdz6000"), sim::Protocol::Block)) {}
  QByteArray request() const { return PrefixedFrame{2, blockfn::ReadBlock, 0, {}}.bytesWithoutCrc(); }
  sim::Controller& controller;
};

TEST_F(PrefixedExchangeTest, AnswerFrameWhole) {
  ASSERT_EQ(PrefixedExchange(port(), request(), 3, 1000, buffer()), rc::Ok);
  EXPECT_EQ(bufferBytes(3), request().left(3));
  const int total = (buffer()[3] << 8) | buffer()[4];
  EXPECT_TRUE(crcMatches(buffer().data(), static_cast<std::size_t>(total)));
}

TEST_F(PrefixedExchangeTest, FaultsAndAttempts) {
  const FaultCase cases[] = {
      {FaultKind::NoAnswer, rc::NoAnswer},
      {FaultKind::BadCheck, rc::BadAck},
      {FaultKind::Truncated, rc::NoAnswer},
  };
  for (const auto& c : cases) {
    controller.clearFaults();
    controller.clearRequests();
    controller.injectFault({c.kind, 0});  // every answer spoilt
    EXPECT_EQ(PrefixedExchange(port(), request(), 3, 1000, buffer()), c.expected) << faultName(c.kind);
    EXPECT_EQ(controller.requests().size(), 3) << faultName(c.kind);
  }
  // One spoilt answer, then a good one: the second attempt succeeds.
  controller.clearFaults();
  controller.injectFault({FaultKind::BadCheck, 1});
  EXPECT_EQ(PrefixedExchange(port(), request(), 3, 1000, buffer()), rc::Ok);
}

TEST_F(PrefixedExchangeTest, InterruptEndsTheAttemptsWith201) {
  controller.injectFault({FaultKind::NoAnswer, 0});
  const std::int64_t start = clock.tickMs();
  interruptAfter(100);
  EXPECT_EQ(PrefixedExchange(port(), request(), 3, 1000, buffer()), rc::Interrupted);
  EXPECT_LT(clock.tickMs() - start, 200);
  EXPECT_EQ(controller.requests().size(), 1);
}

TEST_F(PrefixedExchangeTest, OpensThePortAndReportsWhyItCouldNot) {
  platform::SerialPort* p = link.ports.primary(1);
  auto* simp = static_cast<sim::SimPort*>(p);
  simp->setOpenError(platform::PortError::NoDevice);
  EXPECT_EQ(PrefixedExchange(*p, request(), 3, 1000, buffer()), rc::PortMissing);
  simp->setOpenError(platform::PortError::InUse);
  EXPECT_EQ(PrefixedExchange(*p, request(), 3, 1000, buffer()), rc::PrefixedSendFailed);
  EXPECT_TRUE(line.sent().isEmpty());
  simp->setOpenError(platform::PortError::None);
  EXPECT_EQ(PrefixedExchange(*p, request(), 3, 1000, buffer()), rc::Ok);
  EXPECT_TRUE(p->isOpen());
}

namespace {

// A simulated line whose transmitter never reports its bytes gone: the
// drain gives up (a stuck converter, flow control that never releases).
class StuckDrainPort final : public linktest::ForwardingSimPort {
 public:
  using ForwardingSimPort::ForwardingSimPort;
  bool drain() override { return false; }
};

}  // namespace

// A drain that runs out is a port failure: the exchange stops with 214
// instead of talking on over a line that may still hold its bytes.
TEST_F(LinkFixture, DrainThatRunsOutIsAPortFailure) {
  addController(3, QStringLiteral("TYP: pvx5300"), sim::Protocol::Memory);
  addController(7, QStringLiteral("TYP: pvx5300"), sim::Protocol::Block);
  std::vector<StuckDrainPort*> made;
  link.ports.setFactory([&](int) {
    auto p = std::make_unique<StuckDrainPort>(line);
    made.push_back(p.get());
    return p;
  });
  platform::SerialPort& primary = *link.ports.primary(1);
  ASSERT_EQ(primary.open(), platform::PortError::None);

  // The address bytes went out, the rest of the frame never follows them
  // with the wrong ninth bit.
  EXPECT_EQ(MemoryExchange(primary, 3, memcmd::Read, 0x0200, 10, {}, buffer()), rc::PortIoError);
  EXPECT_EQ(line.sent().size(), MemoryFrame::kAddressBytes);

  // The alternative driver still turns the line round.
  line.clearSent();
  link.alternativeDriver = true;
  EXPECT_EQ(BlockExchange(primary, 7, blockfn::ReadRegisters, 0x0200, 5, buffer()), rc::PortIoError);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[1]->sim().calls().filter(QStringLiteral("rts")),
            QStringList({QStringLiteral("rts on"), QStringLiteral("rts off")}));
}

// Over a line at 9600 bit/s every exchange ends as soon as its answer is in:
// it takes the line time of its bytes and the controller's own pause, and
// nothing for looking at the line in steps of its own.
TEST_F(LinkFixture, ExchangeEndsWhenItsAnswerIsIn) {
  line.setLineSpeedEmulation(true);
  sim::Controller& memory = addController(3, QStringLiteral("TYP: pvx5300"), sim::Protocol::Memory);
  sim::Controller& block = addController(7, QStringLiteral("TYP: pvx5300"), sim::Protocol::Block);
  addController(2, QStringLiteral("tdz6000"), sim::Protocol::Block);
  platform::TracedPort traced(std::make_unique<sim::SimPort>(line));
  ASSERT_EQ(traced.open(), platform::PortError::None);
  ASSERT_EQ(SetLineSpeed(traced, 9600), rc::Ok);
  const std::int64_t memoryPauseUs = memory.config().replyDelayUs + memory.config().dataDelayUs;
  const std::int64_t blockPauseUs = block.config().replyDelayUs;
  const struct {
    const char* what;
    std::function<ResultCode()> exchange;
    std::int64_t controllerPauseUs;
  } cases[] = {
      {"memory read", [&] { return MemoryExchange(traced, 3, memcmd::Read, 0x0200, 80, {}, buffer()); }, memoryPauseUs},
      {"register read", [&] { return BlockExchange(traced, 7, blockfn::ReadRegisters, 0x0200, 128, buffer()); },
       blockPauseUs},
      {"identification block", [&] { return BlockExchange(traced, 7, blockfn::ReadBlock, 0, 0, buffer()); },
       blockPauseUs},
      {"registration counter", [&] { return BlockExchange(traced, 7, blockfn::Registration, 0, 0, buffer()); },
       blockPauseUs},
      {"tdz6000 state",
       [&] {
         return PrefixedExchange(traced, PrefixedFrame{2, blockfn::ReadBlock, 0, {}}.bytesWithoutCrc(), 3, 1000,
                                 buffer());
       },
       blockPauseUs},
  };
  for (const auto& c : cases) {
    const std::int64_t bytesBefore = traced.bytesWritten() + traced.bytesRead();
    const std::int64_t start = clock.tickMs();
    ASSERT_EQ(c.exchange(), rc::Ok) << c.what;
    const std::int64_t took = clock.tickMs() - start;
    const std::int64_t bytes = traced.bytesWritten() + traced.bytesRead() - bytesBefore;
    const double lineMs = static_cast<double>(bytes) * sim::byteTimeUs(9600) / 1000.0;
    EXPECT_LE(static_cast<double>(took), lineMs + static_cast<double>(c.controllerPauseUs) / 1000.0 + 2.0)
        << c.what << ": " << bytes << " bytes";
  }
}
