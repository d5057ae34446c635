// Protocol 0 as the simulated controllers speak it: answers to good frames,
// silence on anything a controller would reject.
#include <gtest/gtest.h>

#include <functional>

#include "common/clock.h"
#include "link/checksums.h"
#include "link/telegramguards.h"
#include "sim/stateblock.h"
#include "tests/sim/simclient.h"

using namespace sim;
using namespace simtest;

namespace {

// The controller gets program 12 and a measured chamber of 80.5, which the read test finds at data
// bytes 8 and 28.
class MemoryProtocol : public LineTest {
 protected:
  Controller* c = nullptr;

  void SetUp() override {
    LineTest::SetUp();
    c = &line.add(controllerConfig(1, QStringLiteral("pvx372")));
    c->updateState([](ControllerState& s) {
      s.measuredChamber = 80.5;
      s.program = 12;
    });
  }

  QByteArray exchange(const QByteArray& frame, int expect) {
    sendMemory(port, frame);
    return collect(port, expect);
  }
};

}  // namespace

TEST_F(MemoryProtocol, ReadAnswersAcknowledgementThenDataAndCheck) {
  const QByteArray frame = memoryRequest(1, 10, 0x0200, 80);
  // 82 bytes: the acknowledgement, 80 data bytes and the XOR check.
  const QByteArray answer = exchange(frame, 82);
  ASSERT_EQ(answer.size(), 82);
  EXPECT_EQ(answer[0], frame[14]);
  const QByteArray data = answer.mid(1, 80);
  EXPECT_EQ(data, c->peekMemory(0x0200, 80));
  EXPECT_EQ(static_cast<std::uint8_t>(answer[81]), kwzlink::xorCheck(data));
  EXPECT_EQ(static_cast<std::uint8_t>(data[8]), 12);
  EXPECT_EQ(static_cast<std::uint8_t>(data[28]), 0x25);
  ASSERT_EQ(c->requests().size(), 1);
  EXPECT_EQ(c->requests()[0].code, 10);
  EXPECT_EQ(c->requests()[0].a, 0x0200);
  EXPECT_EQ(c->requests()[0].n, 80);
}

TEST_F(MemoryProtocol, IdentificationReadReturnsTheTypeFieldAtByte109) {
  // Code 12 at 0xFF50 reads 0x0110 = 272 bytes; the acknowledgement and the check make 274. The
  // identification text starts 49 bytes into the data, and its type field is 60 bytes further on,
  // at data byte 109.
  const QByteArray answer = exchange(memoryRequest(1, 12, 0xFF50, 0x0110), 274);
  ASSERT_EQ(answer.size(), 274);
  EXPECT_EQ(answer.mid(1 + 49 + 60, 13), QByteArray("TYP: PVX372  "));
  EXPECT_EQ(answer.mid(1 + 49, 128), c->identificationText().toLatin1());
}

TEST_F(MemoryProtocol, ClockBlocksOfDigitAndBinaryClocks) {
  c->updateState([](ControllerState& s) { s.clock = SimClock{7, 3, 9, 14, 5, 59}; });
  // The pvx372 keeps a digit clock at 0xC050. The hqr5917 below keeps a binary clock at 0x0028.
  QByteArray answer = exchange(memoryRequest(1, 10, 0xC050, 16), 18);
  ASSERT_EQ(answer.size(), 18);
  EXPECT_EQ(answer.mid(1, 12), encodeDigitClock(SimClock{7, 3, 9, 14, 5, 59}));

  Controller& hqr = line.add(controllerConfig(2, QStringLiteral("hqr5917")));
  hqr.updateState([](ControllerState& s) { s.clock = SimClock{26, 12, 31, 23, 58, 7}; });
  answer = exchange(memoryRequest(2, 10, 0x0028, 16), 18);
  ASSERT_EQ(answer.size(), 18);
  EXPECT_EQ(answer.mid(1, 7), QByteArray::fromHex("073a17001f0c1a"));
}

// Each case spoils one thing a controller checks; the controller must stay
// silent, and a good frame right after must still be answered.
TEST_F(MemoryProtocol, SilentOnEveryFlawAndAnswersTheNextGoodFrame) {
  struct Case {
    const char* what;
    std::function<void(SimPort&)> send;
  };
  const QByteArray good = memoryRequest(1, 10, 0x0200, 4);
  // Changes one byte but leaves the check byte as it was, so the check no longer fits the frame.
  auto withByte = [&](int i, int v) {
    QByteArray f = good;
    f[i] = static_cast<char>(v);
    return f;
  };
  // Recomputes byte 14 as the XOR of the first 14 bytes, so that only the intended flaw remains.
  auto resealed = [](QByteArray f) {
    f[14] = static_cast<char>(kwzlink::xorCheck(f.left(14)));
    return f;
  };
  // Sends the frame one byte at a time, each with its own parity, so a single byte's parity can be
  // made wrong.
  auto sendWith = [](QByteArray f, std::vector<platform::Parity> parities) {
    return [f, parities](SimPort& p) {
      for (int i = 0; i < f.size(); ++i) {
        p.configure(9600, 1, parities[static_cast<std::size_t>(i)]);
        p.write(f.mid(i, 1));
      }
    };
  };
  using P = platform::Parity;
  // Correct framing: mark parity on the two address bytes and space parity on the other 13.
  std::vector<P> right(15, P::Space);
  right[0] = right[1] = P::Mark;
  std::vector<P> firstSpace = right, secondSpace = right, dataMark = right;
  firstSpace[0] = P::Space;
  secondSpace[1] = P::Space;
  dataMark[7] = P::Mark;

  const std::vector<Case> cases{
      {"another address", [&](SimPort& p) { sendMemory(p, memoryRequest(2, 10, 0x0200, 4)); }},
      {"complement wrong", [&](SimPort& p) { sendMemory(p, resealed(withByte(1, 0xFF))); }},
      {"check byte wrong", [&](SimPort& p) { sendMemory(p, withByte(14, good[14] ^ 0x01)); }},
      {"check byte without bit 5", [&](SimPort& p) { sendMemory(p, withByte(14, good[14] & ~0x20)); }},
      {"padding byte 4 set", [&](SimPort& p) { sendMemory(p, resealed(withByte(4, 1))); }},
      {"padding byte 10 set", [&](SimPort& p) { sendMemory(p, resealed(withByte(10, 1))); }},
      {"unknown command", [&](SimPort& p) { sendMemory(p, memoryRequest(1, 9, 0x0200, 4)); }},
      {"short frame", [&](SimPort& p) { sendMemory(p, good.left(14)); }},
      {"address byte with space parity", sendWith(good, firstSpace)},
      {"complement with space parity", sendWith(good, secondSpace)},
      {"data byte with mark parity", sendWith(good, dataMark)},
      {"all bytes mark", sendWith(good, std::vector<P>(15, P::Mark))},
      {"no parity, two stop bits", [&](SimPort& p) { sendPlain(p, good); }},
      {"another speed", [&](SimPort& p) { sendMemory(p, good, 19200); }},
  };
  // Requests are cleared for each case, so every case shows on its own that nothing was accepted.
  // The good frame afterwards is answered with 6 bytes: the acknowledgement, 4 data bytes and the
  // check.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c->clearRequests();
    k.send(port);
    EXPECT_TRUE(collectFor(port, 2000).isEmpty());
    EXPECT_TRUE(c->requests().isEmpty());
    const QByteArray answer = exchange(good, 6);
    EXPECT_EQ(answer.size(), 6);
    EXPECT_EQ(answer[0], good[14]);
  }
}

TEST_F(MemoryProtocol, OnlyTheAddressedControllerAnswers) {
  Controller& other = line.add(controllerConfig(7, QStringLiteral("pvx5300")));
  Controller& slow = line.add(controllerConfig(8, QStringLiteral("pvx5300"), Protocol::Memory, 4800));
  const QByteArray answer = exchange(memoryRequest(7, 10, 0x0200, 1), 3);
  EXPECT_EQ(answer.size(), 3);
  // After the addressed controller has answered, a further 100 ms bring no second answer.
  EXPECT_EQ(collectFor(port, 100).size(), 0);  // no second answer
  EXPECT_EQ(other.requests().size(), 1);
  EXPECT_TRUE(c->requests().isEmpty());
  // The 4800 bit/s controller hears a 9600 bit/s request as noise ...
  EXPECT_TRUE(exchange(memoryRequest(8, 10, 0x0200, 1), 3).isEmpty());
  // ... and answers at its own speed.
  sendMemory(port, memoryRequest(8, 10, 0x0200, 1), 4800);
  EXPECT_EQ(collect(port, 3).size(), 3);
  EXPECT_EQ(slow.requests().size(), 1);
}

TEST_F(MemoryProtocol, WriteIsConfirmedWithItsCheckByteAndSetsTheClock) {
  const QByteArray frame = memoryRequest(1, 15, 0xC050, 12);
  sendMemory(port, frame);
  // A write request is acknowledged with its own check byte before any data are sent.
  ASSERT_EQ(collect(port, 1), frame.mid(14, 1));
  const QByteArray digits = bytes({0, 3, 5, 4, 2, 1, 9, 0, 6, 0, 7, 0});  // 2007-06-09 12:45:30
  QByteArray data = digits;
  data.append(static_cast<char>(kwzlink::xorCheck(digits)));
  // The request is sent out completely and 100 ms pass before the data follow as a separate burst.
  port.drain();
  Clock::current().sleepMs(100);
  port.write(data);
  // The data are confirmed with their XOR check byte, and the digits then set the controller's
  // clock.
  EXPECT_EQ(collect(port, 1), data.right(1));
  EXPECT_EQ(c->state().clock, (SimClock{7, 6, 9, 12, 45, 30}));
  ASSERT_EQ(c->requests().size(), 2);
  EXPECT_EQ(c->requests()[1].framing, Request::Framing::MemoryData);
  EXPECT_EQ(c->requests()[1].data, digits);
}

TEST_F(MemoryProtocol, WriteWithBadCheckIsNeitherStoredNorConfirmed) {
  sendMemory(port, memoryRequest(1, 15, 0x1600, 4));
  ASSERT_EQ(collect(port, 1).size(), 1);
  QByteArray data = bytes({1, 2, 3, 4});
  data.append(static_cast<char>(kwzlink::xorCheck(data) ^ 0x01));
  port.write(data);
  // With a wrong check the controller sends no reply for 1500 ms, and the memory at 0x1600 stays
  // zero.
  EXPECT_TRUE(collectFor(port, 1500).isEmpty());
  EXPECT_EQ(c->peekMemory(0x1600, 4), QByteArray(4, '\0'));
}

TEST_F(MemoryProtocol, DataPhaseEndsAtAnAddressByte) {
  sendMemory(port, memoryRequest(1, 15, 0x1600, 4));
  ASSERT_EQ(collect(port, 1).size(), 1);
  // After 2 of the 4 data bytes, the next frame's address byte ends the data phase. The new read
  // is answered with 4 bytes: the acknowledgement, 2 data bytes and the check.
  port.write(bytes({1, 2}));  // the PC gives up half way and starts afresh
  const QByteArray answer = exchange(memoryRequest(1, 10, 0x0200, 2), 4);
  EXPECT_EQ(answer.size(), 4);
}

TEST_F(MemoryProtocol, TelegramRunsOnlyWithItsGuards) {
  Controller& hqr = line.add(controllerConfig(3, QStringLiteral("hqr5917")));
  auto write = [&](int a, const QByteArray& data) { ASSERT_TRUE(writeMemory(port, 3, a, data)); };
  // Clock bytes written to 0x0030 take effect only when a telegram with correct guards follows.
  write(0x0030, QByteArray::fromHex("0b1e0a000f0419"));  // 2025-04-15 10:30:11
  write(kwzlink::kTelegramAddress,
        bytes({kwzlink::kTelegramLeadGuard1, kwzlink::kTelegramLeadGuard2, 17, 0, kwzlink::kTelegramCloseGuard ^ 1}));
  EXPECT_TRUE(hqr.telegrams().isEmpty());
  EXPECT_NE(hqr.state().clock, (SimClock{25, 4, 15, 10, 30, 11}));
  write(kwzlink::kTelegramAddress,
        bytes({kwzlink::kTelegramLeadGuard1, kwzlink::kTelegramLeadGuard2, 17, 0, kwzlink::kTelegramCloseGuard}));
  ASSERT_EQ(hqr.telegrams().size(), 1);
  // The telegram (17, 0) is recorded, and the clock bytes written earlier are applied.
  EXPECT_EQ(hqr.telegrams()[0], qMakePair(17, 0));
  EXPECT_EQ(hqr.state().clock, (SimClock{25, 4, 15, 10, 30, 11}));
}

TEST_F(MemoryProtocol, RunningClockMovesWithTheClock) {
  c->updateState([](ControllerState& s) {
    s.clock = SimClock{26, 1, 1, 23, 59, 58};
    s.clockRunning = true;
  });
  // Three seconds from 23:59:58 cross midnight to 00:00:01 on the next day.
  clock.advance(3000);
  EXPECT_EQ(c->state().clock, (SimClock{26, 1, 2, 0, 0, 1}));
  // Changing something else keeps the clock running where it is.
  c->updateState([](ControllerState& s) { s.program = 2; });
  clock.advance(1000);
  EXPECT_EQ(c->state().clock, (SimClock{26, 1, 2, 0, 0, 2}));
}
