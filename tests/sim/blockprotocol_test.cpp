// Protocol 1 and the tdz6000 framing as the simulated controllers speak them.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "link/checksums.h"
#include "sim/stateblock.h"
#include "tests/sim/simclient.h"

using namespace sim;
using namespace simtest;

namespace {

// Fixture for the protocol-1 and tdz6000 framings: every test adds controllers to the inherited
// `line` and talks to them through the inherited `port`.
class BlockProtocol : public LineTest {
 protected:
  // Protocol defaults to Block, so only the tests of other framings pass one.
  Controller& add(int address, const char* type, Protocol protocol = Protocol::Block) {
    return line.add(controllerConfig(address, QString::fromLatin1(type), protocol));
  }

  // Sends the request unframed and then gathers answer bytes until `expect` of them have arrived
  // or 3000 ms have passed. A short result means a silent or cut-off answer.
  QByteArray exchange(const QByteArray& request, int expect) {
    sendPlain(port, request);
    return collect(port, expect, 3000);
  }
};

// QByteArray::at returns a char that may be signed, so bytes of 0x80 and up would read as negative
// without the cast to uint8_t.
int at(const QByteArray& b, int i) { return static_cast<std::uint8_t>(b.at(i)); }

}  // namespace

// The answer size is 2N+5: for 128 registers that is 256 data bytes plus a 3-byte head (address,
// function, count) and a 2-byte CRC, so 261.
TEST_F(BlockProtocol, RegisterReadAnswersTwoNPlusFiveBytes) {
  Controller& c = add(5, "pvx5300");
  c.updateState([](ControllerState& s) {
    // The state shows in the register data: byte 79 holds 0x58, the high byte of 0x5800.
    s.writePos = 0x5800;
    // The six clock fields appear in order at data bytes 85 to 90.
    s.clock = SimClock{26, 3, 4, 5, 6, 7};
  });
  const QByteArray answer = exchange(blockRequest(5, 4, 0x0200, 128), 261);
  ASSERT_EQ(answer.size(), 261);
  EXPECT_EQ(at(answer, 0), 5);
  EXPECT_EQ(at(answer, 1), 4);
  EXPECT_TRUE(kwzlink::crcMatches(answer));
  // Skips the 3-byte head and leaves out the 2 CRC bytes.
  const QByteArray data = answer.mid(3, 256);
  EXPECT_EQ(data, c.peekRegisters(0x0200, 128));
  EXPECT_EQ(at(data, 79), 0x58);
  EXPECT_EQ(data.mid(85, 6), bytes({26, 3, 4, 5, 6, 7}));
}

TEST_F(BlockProtocol, TumblerReportsFromItsOwnRegisters) {
  Controller& c = add(2, "pvn417");
  c.updateState([](ControllerState& s) {
    s.zone = 2;
    s.zones[1].core = 9;
  });
  // After zone 2 is set, the first data byte has bit 0x40 set, and data byte 19 holds the 9
  // written to zones[1].core.
  const QByteArray answer = exchange(blockRequest(2, 4, 0x1600, 128), 261);
  ASSERT_EQ(answer.size(), 261);
  EXPECT_EQ(at(answer, 3 + 0) & 0x40, 0x40);
  EXPECT_EQ(at(answer, 3 + 19), 9);
}

TEST_F(BlockProtocol, IdentificationBlockCarriesTheTextFromPayloadByte1) {
  Controller& c = add(1, "pvx6741");
  const QByteArray answer = exchange(blockRequest(1, 0x46, 0, 0), 136);
  // The length field is big-endian in bytes 3 and 4. The answer is 5 + 132 - 1 = 136 bytes.
  const int length = at(answer, 3) << 8 | at(answer, 4);
  ASSERT_EQ(length, 132);
  ASSERT_EQ(answer.size(), 5 + length - 1);
  EXPECT_TRUE(kwzlink::crcMatches(answer));
  // Payload byte 0 comes before the text, so the 128 text bytes start at answer offset 6.
  EXPECT_EQ(answer.mid(5 + 1, 128), c.identificationText().toLatin1());
  EXPECT_EQ(answer.mid(5 + 1 + 60, 13), QByteArray("TYP: PVX6741 "));
}

TEST_F(BlockProtocol, TypeFieldIsSentVerbatim) {
  ControllerConfig config = controllerConfig(4, QStringLiteral("pvx5300"), Protocol::Block);
  // The type field replaces the one derived from the type and keeps its trailing '.'. The test
  // then reads it at text offset 60.
  config.typeField = QStringLiteral("TYP: PVX5300.");
  line.add(config);
  const QByteArray answer = exchange(blockRequest(4, 0x46, 0, 0), 136);
  EXPECT_EQ(answer.mid(6 + 60, 13), QByteArray("TYP: PVX5300."));
}

// A 125-byte block says 127 in its length field and carries 127 bytes after
// the header; the firmware never sends a 124-byte one.
TEST_F(BlockProtocol, LengthFieldOf127) {
  Controller& c = add(1, "pvx5300");
  QByteArray payload(125, 'x');
  // The distinct first byte makes a shift by one byte visible in the comparison.
  payload[0] = 'a';
  c.setBlock(0x0600, payload);
  QByteArray answer = exchange(blockRequest(1, 0x46, 0x0600, 0), 132);
  ASSERT_EQ(answer.size(), 132);
  EXPECT_EQ(at(answer, 3) << 8 | at(answer, 4), 127);
  EXPECT_TRUE(kwzlink::crcMatches(answer));
  EXPECT_EQ(answer.mid(5, 125), payload);
  // Nothing may follow the 132 bytes.
  EXPECT_TRUE(collectFor(port, 100).isEmpty());

  // A 124-byte block goes out padded with one zero byte. It has the same length 127 and size 132
  // as the 125-byte one.
  c.setBlock(0x0601, QByteArray(124, 'y'));
  answer = exchange(blockRequest(1, 0x46, 0x0601, 0), 132);
  ASSERT_EQ(answer.size(), 132);
  EXPECT_EQ(at(answer, 4), 127);
  EXPECT_EQ(answer.mid(5, 125), QByteArray(124, 'y') + QByteArray(1, '\0'));

  // A 16-byte block says 19 in its length field and takes 5 + 19 - 1 = 23 bytes.
  c.setBlock(0x0602, QByteArray(16, 'z'));
  answer = exchange(blockRequest(1, 0x46, 0x0602, 0), 23);
  ASSERT_EQ(answer.size(), 23);
  EXPECT_EQ(at(answer, 4), 19);
}

TEST_F(BlockProtocol, SilentOnFlawsAndFindsARequestAfterNoise) {
  Controller& c = add(3, "pvx5300");
  const QByteArray good = blockRequest(3, 4, 0x0200, 2);
  QByteArray badCrc = good;
  // Flips bit 0x10 in byte 7. The truncated case below stops just before that byte.
  badCrc[7] = static_cast<char>(badCrc[7] ^ 0x10);
  const std::vector<std::pair<const char*, QByteArray>> silent{
      {"bad CRC", badCrc},
      {"another address", blockRequest(9, 4, 0x0200, 2)},
      {"truncated", good.left(7)},
      {"unknown function", blockRequest(3, 0x10, 0x0200, 2)},
      {"zero registers", blockRequest(3, 4, 0x0200, 0)},
      {"unknown block", blockRequest(3, 0x46, 0x0777, 0)},
  };
  for (const auto& [what, request] : silent) {
    SCOPED_TRACE(what);
    sendPlain(port, request);
    // Each flawed request must stay unanswered. The good request that follows has 2 registers, so
    // its answer is 4 data bytes + 5 = 9.
    EXPECT_TRUE(collectFor(port, 3000).isEmpty());
    // A good request after it is still understood.
    EXPECT_EQ(exchange(good, 9).size(), 9);
  }
  // Noise in front of a request: the controller finds the frame in it.
  QByteArray noisy = bytes({0x00, 0xFF, 0x03});
  noisy.append(good);
  // The three noise bytes come before the frame. The answer must still be exactly the 9 bytes.
  EXPECT_EQ(exchange(noisy, 9).size(), 9);
  // At another speed there is nothing to hear.
  sendPlain(port, good, 19200);
  // The third argument sets the line speed. The request is otherwise the good one, so only the
  // speed keeps it unheard.
  EXPECT_TRUE(collectFor(port, 3000).isEmpty());
  // Recorded: the six good requests, the noisy one, and the two well-formed
  // requests it could not serve (zero registers, unknown block).
  EXPECT_EQ(c.requests().size(), 9);
}

TEST_F(BlockProtocol, WritesAndBufferRequestsAnswerFiveBytes) {
  Controller& c = add(1, "pvx5300");
  c.updateState([](ControllerState& s) {
    s.writePos = 0x4000;
    s.readPos = 0x2000;
  });
  // Address 1, function 0x41, then the six clock fields. withCrc appends the checksum that the
  // controller checks before acting.
  QByteArray clockWrite = bytes({1, 0x41, 26, 5, 17, 8, 30, 0});
  clockWrite = kwzlink::withCrc(clockWrite);
  QByteArray answer = exchange(clockWrite, 5);
  ASSERT_EQ(answer.size(), 5);
  EXPECT_EQ(answer.left(2), bytes({1, 0x41}));
  EXPECT_TRUE(kwzlink::crcMatches(answer));
  EXPECT_EQ(c.state().clock, (SimClock{26, 5, 17, 8, 30, 0}));

  // The three bytes after the function form the block address 0x090501. It is followed by 128 data
  // bytes.
  QByteArray blockWrite = bytes({1, 0x43, 0x09, 0x05, 0x01});
  blockWrite.append(QByteArray(128, '\x11'));
  blockWrite = kwzlink::withCrc(blockWrite);
  answer = exchange(blockWrite, 5);
  ASSERT_EQ(answer.size(), 5);
  ASSERT_EQ(c.blockWrites().size(), 1);
  EXPECT_EQ(c.blockWrites()[0].first, 0x090501);
  EXPECT_EQ(c.blockWrites()[0].second, QByteArray(128, '\x11'));

  QByteArray clear = bytes({1, 0x44, 0, 0, 0});
  clear = kwzlink::withCrc(clear);
  EXPECT_EQ(exchange(clear, 5).size(), 5);
  // Function 0x44 with zero arguments moves the read position from 0x2000 up to the write position
  // 0x4000.
  EXPECT_EQ(c.state().readPos, 0x4000);
}

TEST_F(BlockProtocol, PrefixedStateAnswerEchoesTheRequestHead) {
  Controller& tdz = add(6, "tdz6000");
  tdz.updateState([](ControllerState& s) {
    s.measuredChamber = -5.5;
    s.alarm = 3;
  });
  // The tdz6000 request is 7 bytes. Its answer echoes the request's first 3 bytes.
  const QByteArray request = prefixedRequest(6, 0x46, 0);
  ASSERT_EQ(request.size(), 7);
  const QByteArray answer = exchange(request, 47);
  ASSERT_EQ(answer.size(), 47);
  EXPECT_EQ(answer.left(3), request.left(3));
  // Unlike protocol 1, this length field counts the whole answer: 47 = 5 head bytes + 40 state
  // bytes + 2 CRC.
  EXPECT_EQ(at(answer, 3) << 8 | at(answer, 4), 47);
  EXPECT_TRUE(kwzlink::crcMatches(answer));
  EXPECT_EQ(answer.mid(5, 40), encodePrefixedState(tdz.state(), tdz.state().clock));
  // Answer byte 24 is state byte 19 and carries the alarm 3.
  EXPECT_EQ(at(answer, 24), 3);
  // The same controller identifies itself over protocol 1.
  const QByteArray ident = exchange(blockRequest(6, 0x46, 0, 0), 136);
  ASSERT_EQ(ident.size(), 136);
  // Here the type field is the type name padded with spaces to 13 bytes.
  EXPECT_EQ(ident.mid(6 + 60, 13), QByteArray("tdz6000      "));
}

TEST_F(BlockProtocol, PrefixedControllerOnProtocolZeroIdentifiesThere) {
  add(6, "tdz6000", Protocol::Memory);
  // On protocol 0 the identification is a memory read of 272 bytes at 0xFF50. Its answer is 274
  // bytes, with the type name 1 + 49 + 60 bytes in.
  sendMemory(port, memoryRequest(6, 12, 0xFF50, 272));
  const QByteArray ident = collect(port, 274);
  ASSERT_EQ(ident.size(), 274);
  EXPECT_EQ(ident.mid(1 + 49 + 60, 7), QByteArray("tdz6000"));
  // Its state still comes through its own framing.
  EXPECT_EQ(exchange(prefixedRequest(6, 0x46, 0), 47).size(), 47);
}
