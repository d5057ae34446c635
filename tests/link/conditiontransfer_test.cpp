// The cycle-condition set read from and sent to simulated controllers: the
// two block layouts, the selectors and their order, the attempts, the
// faults, "Przerwij", the memory protocol's refusal, and commands 3 and 13
// through the worker thread.
#include "link/conditiontransfer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/twatekrs.h"
#include "sim/fault.h"
#include "tests/link/linkfixture.h"

using namespace kwzlink;
using linktest::LinkFixture;
using sim::FaultKind;

namespace {

// Views the array's bytes as unsigned without copying, so the decoders can read the blocks the
// encoders made; the span is only good while the QByteArray lives.
std::span<const std::uint8_t> wireOf(const QByteArray& b) {
  return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

// A smoking chamber's set: different conditions and relays in every cycle.
void fillSet(ProgramTransferBuffer& b, int variant = 0) {
  // Fills every cycle so that no two neighbouring cycles share an end condition or a relay word; a
  // different variant gives a different set, which lets a later read tell a fresh set from an old
  // one.
  for (int k = 0; k < ProgramTransferBuffer::kCycles; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // The end conditions wrap at 19 and stay in 0..18, e.g. cycle k = 20 with variant 0 gets 20 %
    // 19 = 1.
    b.endConditions[i] = static_cast<std::uint8_t>((k + variant) % 19);
    // With variant 0 the shifted 0x10101 stays within 24 bits, at most 0x808080 for k % 8 = 7, so
    // nothing is lost in the three-byte wire form; e.g. k = 9 gives 0x20202.
    b.relayWords[i] = (0x10101 << (k % 8)) ^ (variant * 0x00A5A5);
  }
  b.relayWords[23] = 0x00800001;  // relay 24 and relay 1
}

// Puts a buffer's relay words into the simulator's unsigned form, keeping only the 24 bits that
// travel, so 0xFF123456 becomes 0x123456.
sim::ConditionMemory::RelayWords asController(const RelayWords& w) {
  sim::ConditionMemory::RelayWords out{};
  for (std::size_t k = 0; k < w.size(); ++k) out[k] = static_cast<std::uint32_t>(w[k]) & 0xFFFFFF;
  return out;
}

}  // namespace

// Cycle k holds k + 1, so the first cycle lands at offset 1 and the 24th (0x18) at offset 24,
// right after the leading zero.
TEST(ConditionWire, EndConditionBlockIsAZeroThenOneBytePerCycle) {
  EndConditions c{};
  for (std::size_t k = 0; k < c.size(); ++k) c[k] = static_cast<std::uint8_t>(k + 1);
  const QByteArray block = encodeEndConditionBlock(c);
  // One leading zero byte plus one byte for each of the 24 cycles.
  ASSERT_EQ(block.size(), 25);
  EXPECT_EQ(block.at(0), '\0');
  EXPECT_EQ(block.at(1), '\x01');
  EXPECT_EQ(block.at(24), '\x18');
  EXPECT_EQ(decodeEndConditionBlock(wireOf(block)), c);
}

// The block is three leading zero bytes and then three bytes per cycle, 3 + 24 × 3 = 75.
TEST(ConditionWire, RelayWordsTravelAsThreeBytesLowestFirst) {
  RelayWords w{};
  w[0] = 0x00800000;                             // bit 23: relay 24
  w[1] = static_cast<std::int32_t>(0xFF123456);  // bits 24-31 have no relay
  w[23] = 0x000001;
  const QByteArray block = encodeRelayBlock(w);
  ASSERT_EQ(block.size(), 75);
  EXPECT_EQ(block.left(3), QByteArray(3, '\0'));
  // 0x00800000 goes out lowest byte first as 00 00 80.
  EXPECT_EQ(block.mid(3, 3), QByteArray::fromHex("000080"));
  // Only 0x56, 0x34 and 0x12 go out; the 0xFF byte is dropped.
  EXPECT_EQ(block.mid(6, 3), QByteArray::fromHex("563412"));
  EXPECT_EQ(block.mid(72, 3), QByteArray::fromHex("010000"));
  const RelayWords back = decodeRelayBlock(wireOf(block));
  EXPECT_EQ(back[0], 0x00800000);
  EXPECT_EQ(back[1], 0x123456) << "the fourth byte comes back 0";
  EXPECT_EQ(back[23], 1);
}

// Six bytes are the leading three and cycle 1's 07 00 00; the decoder reads only what is there and
// leaves the other 23 cycles 0.
TEST(ConditionWire, AShortBlockLeavesTheMissingCyclesZero) {
  const QByteArray block = QByteArray::fromHex("000000070000");  // cycle 1 only
  const RelayWords w = decodeRelayBlock(wireOf(block));
  EXPECT_EQ(w[0], 7);
  EXPECT_EQ(w[1], 0);
  // The leading zero is skipped, so the first end condition is the 5 after it.
  EXPECT_EQ(decodeEndConditionBlock(wireOf(QByteArray::fromHex("0005")))[0], 5);
}

class ConditionTransferTest : public LinkFixture {
 protected:
  // Sets link.protocol to 1 for the block protocol and to 0 otherwise, before the controller at
  // address 4 is made.
  sim::Controller& addSetController(sim::Protocol protocol = sim::Protocol::Block) {
    link.protocol = protocol == sim::Protocol::Block ? 1 : 0;
    return addController(4, QStringLiteral("pvx6741"), protocol);
  }
  ResultCode send(const ProgramTransferBuffer& b) { return SendConditions(port(), 4, 9600, b); }
  ResultCode read(ProgramTransferBuffer& b) { return ReadConditions(port(), 4, 9600, b); }
  // Collects, in the order they arrived, the selector field of the block-framed requests with one
  // function code; the tests use 0x46 for the reads and 0x43 for the writes.
  static QList<int> selectors(const sim::Controller& c, int code) {
    QList<int> out;
    for (const sim::Request& r : c.requests())
      if (r.framing == sim::Request::Framing::Block && r.code == code) out.append(r.a);
    return out;
  }
};

TEST_F(ConditionTransferTest, ASentSetIsKeptAndReadBackEqual) {
  sim::Controller& c = addSetController();
  ProgramTransferBuffer out;
  fillSet(out);
  ASSERT_EQ(send(out), rc::Ok);
  sim::ConditionMemory::EndConditions expectedConditions{};
  // The copy bridges the link's array type and the simulator's; the values stay the same.
  std::copy(out.endConditions.begin(), out.endConditions.end(), expectedConditions.begin());
  EXPECT_EQ(c.endConditions(), expectedConditions);
  EXPECT_EQ(c.relayWords(), asController(out.relayWords));
  EXPECT_EQ(c.relayWords()[23], 0x800001u) << "relay 24 arrives";

  ProgramTransferBuffer in;
  ASSERT_EQ(read(in), rc::Ok);
  EXPECT_EQ(in.endConditions, out.endConditions);
  // Every relay word of fillSet's variant 0 fits in 24 bits, so the read-back matches the sent
  // words exactly.
  EXPECT_EQ(in.relayWords, out.relayWords);
}

TEST_F(ConditionTransferTest, SelectorsAndTheirOrder) {
  sim::Controller& c = addSetController();
  ProgramTransferBuffer b;
  ASSERT_EQ(send(b), rc::Ok);
  ASSERT_EQ(read(b), rc::Ok);
  QList<int> writes;
  for (const auto& w : c.blockWrites()) writes.append(w.first);
  EXPECT_EQ(writes, (QList<int>{0x020000, 0x010000})) << "end conditions first, then relays, N high byte 0";
  EXPECT_EQ(selectors(c, 0x46), (QList<int>{0x0200, 0x0600})) << "relays first, then end conditions";
  // Each write carries 128 bytes, more than the 25- and 75-byte layouts.
  for (const auto& w : c.blockWrites()) EXPECT_EQ(w.second.size(), 128);
}

TEST_F(ConditionTransferTest, TheMemoryProtocolGetsNotAByte) {
  sim::Controller& c = addSetController(sim::Protocol::Memory);
  ProgramTransferBuffer b;
  fillSet(b);
  const ProgramTransferBuffer before = b;
  // Both calls are refused before anything is sent, and they give the same code as a user's
  // interruption.
  EXPECT_EQ(send(b), rc::Interrupted);
  EXPECT_EQ(read(b), rc::Interrupted);
  EXPECT_EQ(ResultText(rc::Interrupted), QStringLiteral("Przerwano transmisję z urządzeniem"));
  EXPECT_TRUE(c.requests().isEmpty());
  EXPECT_TRUE(line.sent().isEmpty());
  EXPECT_EQ(b.relayWords, before.relayWords);
}

TEST_F(ConditionTransferTest, OneSpoiltAnswerIsRetried) {
  sim::Controller& c = addSetController();
  for (FaultKind kind : {FaultKind::NoAnswer, FaultKind::WrongAck, FaultKind::BadCheck, FaultKind::Truncated,
                         FaultKind::GarbageBefore}) {
    SCOPED_TRACE(sim::faultKindName(kind).toStdString());
    ProgramTransferBuffer out;
    // Each fault kind sends a set different from the last round's, so a good read proves that this
    // round's set arrived.
    fillSet(out, static_cast<int>(kind) + 1);
    c.clearFaults();
    c.injectFault({kind, 1, 1});  // the relay write's answer
    EXPECT_EQ(send(out), rc::Ok);
    // Letting the simulated clock run and emptying the input makes sure nothing the spoilt answer
    // left on the line reaches the next exchange.
    clock.sleepMs(25000);
    port().discardInput();

    ProgramTransferBuffer in;
    c.injectFault({kind, 1, 1});  // the end conditions' answer
    EXPECT_EQ(read(in), rc::Ok);
    EXPECT_EQ(in.relayWords, out.relayWords);
    EXPECT_EQ(in.endConditions, out.endConditions);
    clock.sleepMs(25000);
    port().discardInput();
  }
}

TEST_F(ConditionTransferTest, ADeadLineCostsThreeAttemptsAndLeavesTheBufferAlone) {
  sim::Controller& c = addSetController();
  // The second list is the relay words; the check at the end expects relay word 0 to still be 7.
  c.setConditions({1, 2, 3}, {7, 8, 9});
  ProgramTransferBuffer b;
  fillSet(b);
  const ProgramTransferBuffer before = b;
  // The relays come, the end conditions never: the relays read are not taken.
  c.injectFault({FaultKind::NoAnswer, 0, 1});
  EXPECT_EQ(read(b), rc::NoAnswer);
  EXPECT_EQ(b.relayWords, before.relayWords);
  EXPECT_EQ(b.endConditions, before.endConditions);
  // Three attempts; once the relay read fails the end conditions are not asked for.
  EXPECT_EQ(selectors(c, 0x46), (QList<int>{0x0200, 0x0600, 0x0200, 0x0200}));

  clock.sleepMs(25000);
  port().discardInput();
  c.clearFaults();
  c.clearRequests();
  c.injectFault({FaultKind::NoAnswer, 0});
  // With every answer lost, each of the three attempts stops at its first write.
  EXPECT_EQ(send(b), rc::NoAnswer);
  EXPECT_EQ(selectors(c, 0x43), (QList<int>{0x0200, 0x0200, 0x0200}))
      << "the relays are not written after a failed end-condition write";
  EXPECT_EQ(c.relayWords()[0], 7u);
}

TEST_F(ConditionTransferTest, ABlockTooShortIsNotTaken) {
  sim::Controller& c = addSetController();
  // Gives the end-condition selector 10 bytes, fewer than the 25 its layout needs.
  c.setBlock(0x0600, QByteArray(10, '\x02'));
  ProgramTransferBuffer b;
  EXPECT_EQ(read(b), rc::BadAck);
  // The decoder alone would zero-fill a short block; here the transfer refuses it and leaves the
  // buffer as it was.
  EXPECT_EQ(b.endConditions, EndConditions{});
}

TEST_F(ConditionTransferTest, InterruptStopsTheAttempts) {
  sim::Controller& c = addSetController();
  c.injectFault({FaultKind::NoAnswer, 0});
  // Half a second in, the first write is still waiting for its lost answer.
  interruptAfter(500);
  ProgramTransferBuffer b;
  EXPECT_EQ(send(b), rc::Interrupted);
  EXPECT_EQ(selectors(c, 0x43).size(), 1) << "no further attempt once interrupted";
}

TEST_F(ConditionTransferTest, CommandsRunOnTheWorkerWithTheWindowsNumber) {
  sim::Controller& c = addSetController();
  QList<std::int64_t> completions;
  // Records the wParam of every completion message posted to the window; that value is the number
  // of the command that ended.
  MessageReceiver window([&](const PostedMessage& m) {
    if (m.message == msg::Completion) completions.append(m.wParam);
  });
  // The worker reads the set to send from this shared buffer and writes the set it read into it;
  // it is cleared at both ends so other tests find it empty.
  ProgramTransferBuffer& shared = ProgramTransferBuffer::instance();
  shared = {};
  fillSet(shared, 3);
  const ProgramTransferBuffer sent = shared;
  for (int command : {command::SendConditions, command::ReadConditions}) {
    bool ended = false;
    auto* thread = new TWatekRs(false, &window, command, command, 1, 4, 9600, 1);
    thread->setOnTerminate([&] { ended = true; });
    QElapsedTimer guard;
    guard.start();
    while (!ended && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    // Delivers any message still queued after the thread ended.
    QCoreApplication::processEvents();
    // Clearing the set after the send means the following read must refill it from the controller.
    if (command == command::SendConditions) shared = {};
  }
  EXPECT_EQ(completions, (QList<std::int64_t>{13, 3}));
  EXPECT_EQ(c.relayWords(), asController(sent.relayWords));
  EXPECT_EQ(shared.relayWords, sent.relayWords);
  EXPECT_EQ(shared.endConditions, sent.endConditions);
  shared = {};
}
