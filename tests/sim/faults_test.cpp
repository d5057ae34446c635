// Every fault kind, on each framing, and how faults are counted.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "link/checksums.h"
#include "tests/sim/simclient.h"

using namespace sim;
using namespace simtest;

namespace {

// One way to ask controller 1 for an answer: a name for traces, the controller type and protocol,
// the function that writes the request, and the byte size of an unspoilt answer.
struct Framing {
  const char* name;
  const char* type;
  Protocol protocol;
  std::function<void(SimPort&)> send;
  int goodLength;
};

// The parameter indexes framings(). The instantiation's Range(0, 4) covers all four.
class Faults : public LineTest, public ::testing::WithParamInterface<int> {
 protected:
  static std::vector<Framing> framings() {
    return {
        {"protocol 0 read", "pvx5300", Protocol::Memory,
         [](SimPort& p) { sendMemory(p, memoryRequest(1, 10, 0x0200, 80)); }, 82},
        {"protocol 1 registers", "pvx5300", Protocol::Block,
         [](SimPort& p) { sendPlain(p, blockRequest(1, 4, 0x0200, 128)); }, 261},
        {"protocol 1 identification", "pvx5300", Protocol::Block,
         [](SimPort& p) { sendPlain(p, blockRequest(1, 0x46, 0, 0)); }, 136},
        {"tdz6000 framing", "tdz6000", Protocol::Block, [](SimPort& p) { sendPlain(p, prefixedRequest(1, 0x46, 0)); },
         47},
    };
  }

  Framing framing() const { return framings()[static_cast<std::size_t>(GetParam())]; }

  // The address is always 1, matching every request in framings().
  Controller& setUpController() {
    return line.add(controllerConfig(1, QString::fromLatin1(framing().type), framing().protocol));
  }

  // collectFor gathers whatever arrives in the window, so an answer that never comes shows as an
  // empty array.
  QByteArray answer(int waitMs = 25000) {
    framing().send(port);
    return collectFor(port, waitMs);
  }
};

int at(const QByteArray& b, int i) { return static_cast<std::uint8_t>(b.at(i)); }

// Uses a default ControllerConfig. The tests send it protocol-0 requests to address 1 and expect
// answers.
class FaultCounting : public LineTest {
 protected:
  Controller& c = line.add(ControllerConfig{});
};

}  // namespace

TEST_P(Faults, EachKindSpoilsTheAnswerAsNamed) {
  Controller& c = setUpController();
  const Framing f = framing();
  SCOPED_TRACE(f.name);
  const QByteArray good = answer();
  ASSERT_EQ(good.size(), f.goodLength);
  const bool memory = f.protocol == Protocol::Memory;
  const bool prefixed = QByteArray(f.type) == "tdz6000";

  // The request is still recorded, with answered false.
  c.injectFault({FaultKind::NoAnswer});
  EXPECT_TRUE(answer().isEmpty());
  EXPECT_FALSE(c.requests().back().answered);

  // The fourth field delays the answer by 4000 ms: nothing may come within 3900 ms, then the full
  // good answer comes within the next second.
  c.injectFault({FaultKind::LateAnswer, 1, 0, 4000});
  const std::int64_t sent = clock.tickMs();
  framing().send(port);
  EXPECT_TRUE(collectFor(port, 3900).isEmpty());
  EXPECT_EQ(collect(port, f.goodLength, 1000), good);
  EXPECT_GE(clock.tickMs() - sent, 4000);

  // WrongAck differs per framing. Protocol 0 changes byte 0 and sets bit 0x20. The tdz6000 framing
  // changes the sub-code byte 2 but keeps a valid CRC. Protocol 1 sends a 5-byte exception answer
  // with 0x80 added to the function.
  c.injectFault({FaultKind::WrongAck});
  QByteArray spoilt = answer();
  if (memory) {
    ASSERT_EQ(spoilt.size(), good.size());
    EXPECT_NE(spoilt[0], good[0]);
    EXPECT_EQ(at(spoilt, 0) & 0x20, 0x20);
    EXPECT_EQ(spoilt.mid(1), good.mid(1));
  } else if (prefixed) {
    ASSERT_EQ(spoilt.size(), good.size());
    EXPECT_NE(spoilt[2], good[2]);
    EXPECT_TRUE(kwzlink::crcMatches(spoilt));
  } else {
    ASSERT_EQ(spoilt.size(), 5);  // an exception answer
    EXPECT_EQ(at(spoilt, 1), at(good, 1) | 0x80);
    EXPECT_TRUE(kwzlink::crcMatches(spoilt));
  }

  // Only the last byte differs. The CRC check is skipped for protocol 0, whose checks this file
  // computes with xorCheck.
  c.injectFault({FaultKind::BadCheck});
  spoilt = answer();
  ASSERT_EQ(spoilt.size(), good.size());
  EXPECT_EQ(spoilt.chopped(1), good.chopped(1));
  EXPECT_NE(spoilt.back(), good.back());
  if (!memory) {
    EXPECT_FALSE(kwzlink::crcMatches(spoilt));
  }

  // The fourth field gives how many bytes are cut from the end.
  c.injectFault({FaultKind::Truncated, 1, 0, 3});
  EXPECT_EQ(answer(), good.chopped(3));

  // Four extra bytes come before an otherwise unchanged answer.
  c.injectFault({FaultKind::GarbageBefore, 1, 0, 4});
  spoilt = answer();
  ASSERT_EQ(spoilt.size(), good.size() + 4);
  EXPECT_EQ(spoilt.mid(4), good);

  // The faults are used up: the next answer is good again.
  EXPECT_EQ(c.pendingFaults(), 0);
  EXPECT_EQ(answer(), good);
}

INSTANTIATE_TEST_SUITE_P(AllFramings, Faults, ::testing::Range(0, 4));

TEST_F(FaultCounting, SkipTimesAndPersistent) {
  auto answered = [&] {
    sendMemory(port, memoryRequest(1, 10, 0x0200, 1));
    return !collectFor(port, 2000).isEmpty();
  };
  // The fields after the kind are times and skip: the first request is let through, the next two
  // are spoilt, and the fourth is answered again.
  c.injectFault({FaultKind::NoAnswer, 2, 1, 0});
  EXPECT_TRUE(answered());   // skipped
  EXPECT_FALSE(answered());  // spoilt 1
  EXPECT_FALSE(answered());  // spoilt 2
  EXPECT_TRUE(answered());
  // Times 0 makes the fault persistent: it spoils every answer and stays pending until
  // clearFaults.
  c.injectFault({FaultKind::NoAnswer, 0, 0, 0});
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(answered());
  EXPECT_EQ(c.pendingFaults(), 1);
  c.clearFaults();
  EXPECT_TRUE(answered());
}

// A protocol-0 write answers twice: the acknowledgement, then the
// confirmation. Faults count both.
TEST_F(FaultCounting, WriteConfirmationCanBeSpoiltOnItsOwn) {
  // A protocol-0 write of 2 bytes at 0x1600: read the 1-byte acknowledgement, send the data with
  // its xor check byte, then collect the confirmation.
  auto write = [&] {
    sendMemory(port, memoryRequest(1, 15, 0x1600, 2));
    const QByteArray ack = collect(port, 1);
    QByteArray data = bytes({7, 8});
    data.append(static_cast<char>(kwzlink::xorCheck(data)));
    port.write(data);
    return qMakePair(ack, collectFor(port, 2000));
  };
  // Skip 1 lets the acknowledgement through and suppresses only the confirmation.
  c.injectFault({FaultKind::NoAnswer, 1, 1, 0});
  auto [ack, confirmation] = write();
  EXPECT_EQ(ack.size(), 1);
  EXPECT_TRUE(confirmation.isEmpty());
  EXPECT_EQ(c.peekMemory(0x1600, 2), bytes({7, 8}));  // stored all the same

  // The confirmation arrives but no longer equals the xor check of the data.
  c.injectFault({FaultKind::BadCheck, 1, 1, 0});
  std::tie(ack, confirmation) = write();
  ASSERT_EQ(confirmation.size(), 1);
  EXPECT_NE(static_cast<std::uint8_t>(confirmation[0]), kwzlink::xorCheck(bytes({7, 8})));

  // With no skip the fault hits the acknowledgement itself.
  c.injectFault({FaultKind::NoAnswer});
  std::tie(ack, confirmation) = write();
  EXPECT_TRUE(ack.isEmpty());
  EXPECT_TRUE(confirmation.isEmpty());  // an unacknowledged write takes no data
}
