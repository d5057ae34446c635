// The registration buffer as the download meets it: the protocol-0 lock
// word, the 512-byte reads, the clear telegram; the protocol-1 blocks and
// closing requests; the tdz6000 pages and read position. Over SimPort, with
// the process still recording while the PC reads.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "link/checksums.h"
#include "sim/ringformat.h"
#include "sim/ringrecording.h"
#include "tests/sim/simclient.h"

using namespace sim;
using namespace simtest;

namespace {

constexpr std::int64_t kMinute = 60'000;

int at(const QByteArray& b, int i) { return static_cast<std::uint8_t>(b.at(i)); }

RecorderSettings oneLongCycle() {
  RecorderSettings s;
  s.programs = {{1, {{120 * 60, 80, 70, 50, 1}}, {}}};
  return s;
}

class Download : public LineTest {
 protected:
  Controller& recording(int address, const char* type, Protocol protocol, const RecorderSettings& s = oneLongCycle(),
                        double clockRate = 1.0) {
    ControllerConfig config = controllerConfig(address, QString::fromLatin1(type), protocol);
    config.clockRate = clockRate;
    Controller& c = line.add(config);
    c.updateState([&](ControllerState& st) {
      st.clock = SimClock::fromDateTime(clock.now());
      st.clockRunning = true;
      st.productId = QStringLiteral("55500012");
    });
    c.setRecorder(s);
    EXPECT_EQ(c.process(QStringLiteral("start")), QString());
    return c;
  }

  int samplesInMemory(const Controller& c) const {
    int n = 0;
    for (const RecordedProcess& p : c.recorded())
      for (const RecordedSample& s : p.samples) n += s.inMemory ? 1 : 0;
    return n;
  }

  // Function 0x44 request: address, function, A, high byte of N, CRC.
  QByteArray bufferRequest(int address, int a, int nHigh) {
    return kwzlink::withCrc(bytes({address, 0x44, a >> 8, a, nHigh}));
  }
  QByteArray exchangePlain(const QByteArray& request, int expect, int ms = 16000) {
    sendPlain(port, request);
    return collect(port, expect, ms);
  }
};

}  // namespace

TEST_F(Download, ProtocolZeroLockReadClearUnlock) {
  Controller& c = recording(3, "pvx5300", Protocol::Memory);
  clock.advance(30 * kMinute);
  const QByteArray before = c.registrationImage();
  const int recordedBefore = c.recorded()[0].samples.size();
  ASSERT_EQ(recordedBefore, 31);

  ASSERT_TRUE(writeMemory(port, 3, 0x14E5, bytes({1, 0})));
  EXPECT_TRUE(c.registrationHeld());
  EXPECT_EQ(c.peekMemory(0x14E5, 2), bytes({1, 0}));

  // 64 reads of 512 bytes; the process goes on recording meanwhile, into
  // the side buffer, so the PC reads the ring as it was when locked.
  QByteArray image;
  for (int a = 0; a < 32768; a += 512) {
    const QByteArray data = readMemory(port, 3, a, 512);
    ASSERT_EQ(data.size(), 512) << a;
    image += data;
    clock.advance(kMinute / 2);
  }
  EXPECT_EQ(image.mid(8192), before.mid(8192));
  EXPECT_EQ(image.mid(0x0200 + 8, 1), bytes({1}));  // the state block is memory too: program 1
  const int recordedWhileLocked = c.recorded()[0].samples.size() - recordedBefore;
  EXPECT_GE(recordedWhileLocked, 30);
  EXPECT_EQ(c.registrationImage(), before);

  // Clear: the ring is erased and both pointers go to its first word; the
  // waiting records stay waiting.
  ASSERT_TRUE(sendTelegram(port, 3, 111, 0));
  ASSERT_EQ(c.telegrams().size(), 1);
  EXPECT_EQ(c.telegrams()[0], qMakePair(111, 0));
  EXPECT_EQ(c.registrationImage(), QByteArray(32768, '\0'));
  EXPECT_EQ(c.state().writePos, 8192);
  EXPECT_EQ(c.state().readPos, 8192);
  EXPECT_EQ(c.state().blockCount, 0);

  // Unlock: the waiting records go in, behind the running process's header
  // repeated with event 12.
  ASSERT_TRUE(writeMemory(port, 3, 0x14E5, bytes({0, 0})));
  EXPECT_FALSE(c.registrationHeld());
  const QByteArray after = c.registrationImage();
  const int waiting = c.recorded()[0].samples.size() - recordedBefore;
  EXPECT_EQ(at(after, 8192) >> 5, 0b101);                      // header
  EXPECT_EQ(after.mid(8192 + 6, 2), bytes({0, 1}));            // sequence 1
  EXPECT_EQ(at(after, 8192 + 16) >> 5, 0b100);                 // cycle record
  EXPECT_EQ(after.mid(8192 + 32, 4), ring::eventWord(12, 0));  // continued
  for (int i = 0; i < waiting; ++i) EXPECT_EQ(at(after, 8192 + 36 + 4 * i) >> 6, 0b01) << i;
  EXPECT_EQ(after.mid(8192 + 36 + 4 * waiting, 16), QByteArray(16, '\0'));
  EXPECT_EQ(c.state().writePos, 8192 + 36 + 4 * waiting);
  EXPECT_EQ(c.state().readPos, 8192);
  // The first sample after the repeated header carries its event.
  EXPECT_EQ(c.recorded()[0].samples[recordedBefore].event, 12);
  // Everything recorded since the clear is in memory, nothing before it.
  EXPECT_EQ(samplesInMemory(c), waiting);
}

TEST_F(Download, ProtocolZeroLockedForGoodKeepsTheNewestRecords) {
  Controller& c = recording(1, "pvx084r", Protocol::Memory);
  ASSERT_TRUE(writeMemory(port, 1, 0x14E5, bytes({1, 0})));
  clock.advance(std::int64_t{RingRecording::kSideBufferLimit + 100} * kMinute);
  // All but the first sample (written before the lock) wait; the oldest of
  // them no longer fit.
  const QList<RecordedSample> samples = c.recorded()[0].samples;
  ASSERT_GT(samples.size(), RingRecording::kSideBufferLimit);
  EXPECT_TRUE(samples[0].inMemory);
  EXPECT_FALSE(samples[1].inMemory);
  EXPECT_TRUE(samples.last().inMemory);
  ASSERT_TRUE(writeMemory(port, 1, 0x14E5, bytes({0, 0})));
  EXPECT_FALSE(c.registrationHeld());
}

TEST_F(Download, ProtocolOneBlocksClosingAndPointers) {
  // A minute of process a second: a block takes seconds at 9600 bit/s.
  Controller& c = recording(2, "pvx5300", Protocol::Block, oneLongCycle(), 60.0);
  clock.advance(1500 * 1000);  // 1500 minutes, about 1500 words: blocks 0 and 1
  // The state block reports the pointers in bytes of the image.
  const QByteArray regs = exchangePlain(blockRequest(2, 4, 0x0200, 128), 261);
  ASSERT_EQ(regs.size(), 261);
  const int writePos = at(regs, 3 + 78) | at(regs, 3 + 79) << 8;
  EXPECT_EQ(writePos, c.state().writePos);
  EXPECT_GT(writePos, 8192 + 4096);
  EXPECT_EQ(at(regs, 3 + 80) | at(regs, 3 + 81) << 8, 0);
  EXPECT_EQ(at(regs, 3 + 82) | at(regs, 3 + 83) << 8, (writePos - 8192) / 4);

  const QByteArray snapshot = c.registrationImage();
  for (int k = 0; k < 6; ++k) {
    const QByteArray answer = exchangePlain(bufferRequest(2, 0x0101, k), 4103);
    ASSERT_EQ(answer.size(), 4103) << k;
    EXPECT_EQ(answer.left(3), bytes({2, 0x44, k}));
    EXPECT_TRUE(kwzlink::crcMatches(answer));
    EXPECT_EQ(answer.mid(3, 4096), snapshot.mid(8192 + k * 4096, 4096)) << k;
    EXPECT_TRUE(c.registrationHeld());
    clock.advance(1000);  // the process records on, into the side buffer
  }
  EXPECT_EQ(c.registrationImage(), snapshot);
  // Block 6 does not exist.
  EXPECT_TRUE(exchangePlain(bufferRequest(2, 0x0101, 6), 4103, 3000).isEmpty());

  const QByteArray closing = exchangePlain(bufferRequest(2, 0x0200, 0), 5);
  ASSERT_EQ(closing.size(), 5);
  EXPECT_TRUE(kwzlink::crcMatches(closing));
  EXPECT_TRUE(c.registrationHeld());  // until the read position has moved
  const QByteArray final = exchangePlain(bufferRequest(2, 0, 0), 5);
  ASSERT_EQ(final.size(), 5);
  EXPECT_FALSE(c.registrationHeld());
  const ControllerState s = c.state();
  EXPECT_EQ(s.readPos, writePos);   // what the PC read
  EXPECT_GT(s.writePos, writePos);  // what waited went in after it
  EXPECT_EQ(s.blockCount, (s.writePos - writePos) / 4);
  EXPECT_NE(c.registrationImage(), snapshot);
}

TEST_F(Download, ProtocolOneFaultsAndAnAbandonedDownload) {
  Controller& c = recording(4, "pvx6741", Protocol::Block);
  clock.advance(10 * kMinute);
  c.injectFault({FaultKind::NoAnswer, 1, 0, 0});
  EXPECT_TRUE(exchangePlain(bufferRequest(4, 0x0101, 0), 4103, 16000).isEmpty());
  c.injectFault({FaultKind::BadCheck, 1, 0, 0});
  QByteArray answer = exchangePlain(bufferRequest(4, 0x0101, 0), 4103);
  ASSERT_EQ(answer.size(), 4103);
  EXPECT_FALSE(kwzlink::crcMatches(answer));
  c.injectFault({FaultKind::Truncated, 1, 0, 0});
  EXPECT_EQ(exchangePlain(bufferRequest(4, 0x0101, 1), 4103, 16000).size(), 4102);
  answer = exchangePlain(bufferRequest(4, 0x0101, 1), 4103);
  EXPECT_TRUE(kwzlink::crcMatches(answer));
  EXPECT_TRUE(c.registrationHeld());
  // The PC gave up without closing: the buffer is released after 30 s.
  clock.advance(31'000);
  EXPECT_FALSE(c.registrationHeld());
  EXPECT_EQ(c.state().readPos, 0);
  EXPECT_EQ(c.requests().size(), 4);
}

TEST_F(Download, PagesReadAndReadPosition) {
  RecorderSettings s = oneLongCycle();
  s.interval = 2;
  Controller& c = recording(6, "tdz6000", Protocol::Block, s);
  clock.advance(60 * kMinute);  // 31 samples: page 1 full, page 2 begun
  auto state = [&] {
    const QByteArray a = exchangePlain(prefixedRequest(6, 0x46, 0), 47);
    EXPECT_EQ(a.size(), 47);
    return a;
  };
  QByteArray st = state();
  EXPECT_EQ(at(st, 17) << 8 | at(st, 18), 2);  // write position: the page being filled
  EXPECT_EQ(at(st, 19) << 8 | at(st, 20), 0);

  for (int page : {1, 2}) {
    const QByteArray request = prefixedRequest(6, 0x44, 1, bytes({0, page, 1}));
    ASSERT_EQ(request.size(), 10);
    const QByteArray a = exchangePlain(request, 274, 3000);
    ASSERT_EQ(a.size(), 274) << page;
    EXPECT_EQ(a.left(3), request.left(3));
    EXPECT_EQ(at(a, 3) << 8 | at(a, 4), 274);
    EXPECT_EQ(a.mid(5, 3), bytes({0, page, 1}));
    EXPECT_EQ(a.mid(8, 264), c.registrationPage(page));
    EXPECT_EQ(at(a, 8), 15);
    EXPECT_TRUE(kwzlink::crcMatches(a));
  }
  // The PC took pages up to 2, the one being filled: it is closed, and the
  // next sample (at 01:02) opens page 3 with its own time.
  const QByteArray setRead = prefixedRequest(6, 0x44, 2, bytes({0, 2, 1}));
  const QByteArray a = exchangePlain(setRead, 10, 3000);
  ASSERT_EQ(a.size(), 10);
  EXPECT_EQ(a.left(3), setRead.left(3));
  EXPECT_TRUE(kwzlink::crcMatches(a));
  st = state();
  EXPECT_EQ(at(st, 19) << 8 | at(st, 20), 2);
  const QByteArray page2 = c.registrationPage(2);
  clock.advance(4 * kMinute);
  EXPECT_EQ(c.registrationPage(2), page2);
  const QByteArray page3 = c.registrationPage(3);
  EXPECT_EQ(at(page3, 0), 15);
  EXPECT_EQ(page3.mid(2, 6), bytes({26, 1, 1, 1, 2, 0}));
  EXPECT_EQ(c.state().writePos, 3);

  // Pages beyond 4095 do not exist; a fault spoils a page answer too.
  EXPECT_TRUE(exchangePlain(prefixedRequest(6, 0x44, 1, bytes({0x10, 0, 1})), 274, 3000).isEmpty());
  c.injectFault({FaultKind::WrongAck, 1, 0, 0});
  const QByteArray wrong = exchangePlain(prefixedRequest(6, 0x44, 1, bytes({0, 1, 1})), 274, 3000);
  ASSERT_EQ(wrong.size(), 274);
  EXPECT_EQ(at(wrong, 2), 0);  // the sub-code is not the request's
  EXPECT_TRUE(kwzlink::crcMatches(wrong));
}
