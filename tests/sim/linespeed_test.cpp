// Line-speed emulation and the port's waits, under virtual time.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cmath>

#include "common/clock.h"
#include "tests/sim/simclient.h"

using namespace sim;
using namespace simtest;

namespace {

// Line-speed emulation is on, and the pvx372 has no data delay, so the measured times are line
// time alone.
class LineSpeed : public LineTest {
 protected:
  Controller* c = nullptr;

  void SetUp() override {
    LineTest::SetUp();
    line.setLineSpeedEmulation(true);
    ControllerConfig config = controllerConfig(1, QStringLiteral("pvx372"));
    config.dataDelayUs = 0;
    c = &line.add(config);
  }

  // Milliseconds for `bytes` bytes at `baud`, 11 bits each.
  static double lineMs(int bytes, int baud) { return bytes * 11.0 * 1000.0 / baud; }
};

}  // namespace

TEST_F(LineSpeed, ProtocolZeroReadTakesElevenBitTimesPerByte) {
  const std::int64_t start = clock.tickMs();
  // The two address bytes go with mark parity and the rest with space parity. Virtual time has not
  // moved yet, so all 15 bytes are still pending and nothing has come back.
  port.configure(9600, 1, platform::Parity::Mark);
  port.write(memoryRequest(1, 10, 0x0200, 80).left(2));
  port.configure(9600, 1, platform::Parity::Space);
  port.write(memoryRequest(1, 10, 0x0200, 80).mid(2));
  EXPECT_EQ(port.available(), 0);
  EXPECT_EQ(port.outputPending(), 15);

  // The acknowledgement: 15 bytes out, one back.
  port.waitForInput(1500);
  EXPECT_EQ(port.available(), 1);
  // The acknowledgement arrives after 16 byte times: the 15 request bytes out and one byte back.
  EXPECT_EQ(clock.tickMs() - start, static_cast<std::int64_t>(std::ceil(lineMs(16, 9600))));
  EXPECT_EQ(port.outputPending(), 0);

  // The data follow byte by byte: a wait ends at each new byte.
  port.waitForInput(1500);
  EXPECT_EQ(port.available(), 2);
  const QByteArray rest = collect(port, 82);
  ASSERT_EQ(rest.size(), 82);
  // The 15 request bytes plus the 82-byte answer make 97 byte times, about 111.15 ms, at 9600
  // bit/s.
  const double expected = lineMs(15 + 82, 9600);
  EXPECT_NEAR(static_cast<double>(clock.tickMs() - start), expected, 1.0);
}

TEST_F(LineSpeed, SlowerLineTakesLonger) {
  Controller& slow = line.add(controllerConfig(2, QStringLiteral("pvx5300"), Protocol::Memory, 2400));
  // This controller speaks protocol 0 at 2400 bit/s; `updateState` only sets its status.
  slow.updateState([](ControllerState& s) { s.status = 2; });
  const std::int64_t start = clock.tickMs();
  sendPlain(port, blockRequest(2, 4, 0x0200, 1), 2400);
  // A protocol 1 frame gets no answer, so the whole 1000 ms wait passes in virtual time.
  EXPECT_TRUE(collectFor(port, 1000).isEmpty());  // protocol 1 frame to a protocol 0 controller
  EXPECT_NEAR(static_cast<double>(clock.tickMs() - start), 1000.0, 1.0);

  const std::int64_t t0 = clock.tickMs();
  sendMemory(port, memoryRequest(2, 10, 0x0200, 1), 2400);
  const QByteArray answer = collect(port, 3);
  ASSERT_EQ(answer.size(), 3);
  // The 15 request bytes plus 3 answer bytes make 18 byte times at 2400 bit/s, which is 82.5 ms,
  // plus the 1 ms data delay.
  EXPECT_NEAR(static_cast<double>(clock.tickMs() - t0), lineMs(18, 2400) + 1.0, 1.5);  // with its data delay
}

TEST_F(LineSpeed, DrainWaitsUntilTheLastByteLeft) {
  const std::int64_t start = clock.tickMs();
  sendPlain(port, QByteArray(48, '\0'));
  EXPECT_GT(port.outputPending(), 0);
  EXPECT_TRUE(port.drain());
  EXPECT_EQ(port.outputPending(), 0);
  // `drain` returns only once the last byte has left: 48 bytes at 9600 bit/s take 55 ms, rounded
  // up.
  EXPECT_EQ(clock.tickMs() - start, static_cast<std::int64_t>(std::ceil(lineMs(48, 9600))));
}

TEST_F(LineSpeed, DiscardedOutputNeverReachesTheController) {
  sendMemory(port, memoryRequest(1, 10, 0x0200, 4));
  // Output discarded before the line carries it never reaches the controller, which logs no
  // request.
  port.discardOutput();
  EXPECT_TRUE(collectFor(port, 1500).isEmpty());
  EXPECT_TRUE(c->requests().isEmpty());
}

// A wait for an exact count that never comes must pass in virtual time:
// no real sleeping, no endless spinning.
TEST(PortWaits, WaitLoopMovesVirtualTimeWithoutSleeping) {
  TestClock clock;
  ScopedClock scoped(&clock);
  Line line;
  SimPort port(line);
  port.open();
  line.add(ControllerConfig{});
  // The acknowledgement comes at once and the data 1 ms later: the count
  // waited for (3) is passed over and never seen.
  sendMemory(port, memoryRequest(1, 10, 0x0200, 4));

  QElapsedTimer real;
  real.start();
  const std::int64_t start = clock.tickMs();
  int passes = 0;
  // The 6 answer bytes are the acknowledgement, 4 data bytes and a check. They arrive as 1 and
  // then 6, never as exactly 3, so the loop can only end on the time limit.
  while (port.available() != 3 && clock.tickMs() - start <= 1500) {
    // One millisecond more than the time left makes the last wait carry virtual time past 1500 ms,
    // which ends the loop.
    port.waitForInput(static_cast<int>(1500 - (clock.tickMs() - start)) + 1);
    ++passes;
  }
  EXPECT_EQ(port.available(), 6);
  EXPECT_GT(clock.tickMs() - start, 1500);
  EXPECT_LE(passes, 4);
  EXPECT_LT(real.elapsed(), 500);

  real.restart();
  // With nothing left to arrive, a 60-second wait must still pass in virtual time and return
  // almost at once in real time.
  port.waitForInput(60'000);
  EXPECT_LT(real.elapsed(), 500);
}

TEST(PortWaits, ClosedPortWritesNothingAndOpenErrorsAreReported) {
  TestClock clock;
  ScopedClock scoped(&clock);
  Line line;
  SimPort port(line, QStringLiteral("sim:test"));
  // A port that is not open refuses to write, and nothing reaches the line.
  EXPECT_FALSE(port.write(QByteArray(1, 'x')));
  EXPECT_TRUE(line.sent().isEmpty());
  port.setOpenError(platform::PortError::InUse);
  // An injected open error is returned and leaves the port closed. The call log still records the
  // failed attempt, so "open" appears twice below.
  EXPECT_EQ(port.open(), platform::PortError::InUse);
  EXPECT_FALSE(port.isOpen());
  port.setOpenError(platform::PortError::None);
  EXPECT_EQ(port.open(), platform::PortError::None);
  EXPECT_EQ(port.name(), QStringLiteral("sim:test"));
  port.setRs485(true);
  port.configure(9600, 2, platform::Parity::None);
  EXPECT_EQ(port.calls(), (QStringList{"open", "open", "rs485 on", "configure 9600 2 none"}));
}

TEST(PortWaits, WrittenBytesKeepTheSettingsTheyLeftWith) {
  TestClock clock;
  ScopedClock scoped(&clock);
  Line line;
  SimPort port(line);
  port.open();
  sendMemory(port, memoryRequest(1, 10, 0x0200, 4));
  sendPlain(port, blockRequest(1, 4, 0x0200, 1), 19200);
  const QList<WireByte> sent = port.written();
  // The 15 protocol 0 bytes and the 8 protocol 1 bytes make 23. Each byte keeps the port settings
  // that were in force when it was written.
  ASSERT_EQ(sent.size(), 23);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(sent[i].settings.parity, i < 2 ? platform::Parity::Mark : platform::Parity::Space) << i;
    EXPECT_EQ(sent[i].settings.stopBits, 1);
    EXPECT_EQ(sent[i].settings.baud, 9600);
  }
  for (int i = 15; i < 23; ++i) {
    EXPECT_EQ(sent[i].settings.parity, platform::Parity::None);
    EXPECT_EQ(sent[i].settings.stopBits, 2);
    EXPECT_EQ(sent[i].settings.baud, 19200);
  }
}
