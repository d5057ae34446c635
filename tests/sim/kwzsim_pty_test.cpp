// kwz-sim over pseudo-terminals, with a plain termios client as the PC.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include "link/checksums.h"
#include "sim/simprocess.h"
#include "tests/sim/simclient.h"
#include "tests/support/testdirs.h"

using simtest::blockRequest;
using simtest::bytes;
using simtest::memoryRequest;

namespace {

// A serial line opened the way a program opens a port: raw, 8 data bits.
class Terminal {
 public:
  // The port opens without becoming the controlling terminal and starts at 9600 bit/s with one
  // stop bit, which is the protocol 0 setting. Protocol 1 tests switch to two stop bits.
  explicit Terminal(const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
    if (fd_ >= 0) setSpeed(B9600, false);
  }
  ~Terminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  void setSpeed(speed_t speed, bool twoStopBits) {
    // `cfmakeraw` turns off echo, line editing and character translation, so every byte of a frame
    // passes unchanged.
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (twoStopBits)
      t.c_cflag |= CSTOPB;
    else
      t.c_cflag &= ~CSTOPB;
    ::tcsetattr(fd_, TCSANOW, &t);
  }

  // Stale input is flushed first, so bytes counted by the following `receive` can only be the
  // answer to this frame.
  void send(const QByteArray& b) {
    ::tcflush(fd_, TCIFLUSH);
    ASSERT_EQ(::write(fd_, b.constData(), static_cast<size_t>(b.size())), b.size());
  }

  // Reads until `count` bytes came or `ms` passed.
  QByteArray receive(int count, int ms) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // `poll` waits at most the time that is left. A timeout or interruption just goes round the
    // loop again, and the loop ends once the count is reached or `ms` has passed. Each read takes
    // whatever is waiting, up to 512 bytes.
    while (got.size() < count && t.elapsed() < ms) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(ms - t.elapsed())) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, n);
    }
    return got;
  }

 private:
  int fd_ = -1;
};

class KwzSim : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  // The simulator puts one link per line under the temporary directory's "lines" folder; the tests
  // open those links as terminals.
  sim::SimProcess sim{testing_support::binary(QStringLiteral("sim/kwz-sim")), dir.path(QStringLiteral("lines"))};

  void start(const QStringList& args) { ASSERT_TRUE(sim.start(args)) << sim.errorOutput().toStdString(); }
  QString command(const QString& text) { return sim.command(text); }
};

}  // namespace

TEST_F(KwzSim, AnswersProtocolZeroAndOneOverItsTerminals) {
  // COM1 has a protocol 0 pvx372 at address 1. COM2 has a protocol 1 pvx5300 at address 5 with
  // write position 4660, which is 0x1234.
  start({"--line", "COM1", "--controller", "addr=1,type=pvx372,chamber=80.5,program=7", "--line", "COM2",
         "--controller", "addr=5,type=pvx5300,proto=1,write-pos=4660"});
  Terminal com1(dir.path("lines/COM1"));
  ASSERT_TRUE(com1.ok());
  const QByteArray frame = memoryRequest(1, 10, 0x0200, 80);
  com1.send(frame);
  // A read of 80 bytes is answered with 82: the acknowledgement byte, the 80 data bytes and an XOR
  // check over the data.
  const QByteArray answer = com1.receive(82, 2000);
  ASSERT_EQ(answer.size(), 82);
  // The acknowledgement repeats the request's check byte, which is the 15th byte of the frame.
  EXPECT_EQ(answer[0], frame[14]);
  EXPECT_EQ(static_cast<std::uint8_t>(answer[1 + 8]), 7);
  // Data byte 8 carries the program number. Byte 28 holds the same value the in-process memory
  // test expects for a chamber of 80.5.
  EXPECT_EQ(static_cast<std::uint8_t>(answer[1 + 28]), 0x25);
  EXPECT_EQ(static_cast<std::uint8_t>(answer[81]), kwzlink::xorCheck(answer.mid(1, 80)));

  Terminal com2(dir.path("lines/COM2"));
  ASSERT_TRUE(com2.ok());
  // The protocol 1 controller answers only at two stop bits, while the constructor set one.
  com2.setSpeed(B9600, true);
  com2.send(blockRequest(5, 4, 0x0200, 128));
  // The 261 bytes are three leading bytes, 256 data bytes for 128 two-byte registers, and two CRC
  // bytes.
  const QByteArray registers = com2.receive(261, 2000);
  ASSERT_EQ(registers.size(), 261);
  EXPECT_TRUE(kwzlink::crcMatches(registers));
  // 4660 = 0x1234 appears low byte first at data offsets 78 and 79.
  EXPECT_EQ(static_cast<std::uint8_t>(registers[3 + 78]), 0x34);
  EXPECT_EQ(static_cast<std::uint8_t>(registers[3 + 79]), 0x12);
}

TEST_F(KwzSim, SilentAtAnotherSpeedAndOnABadFrame) {
  start({"--controller", "addr=1,type=pvx5300,proto=1"});
  Terminal t(dir.path("lines/COM1"));
  ASSERT_TRUE(t.ok());
  // At 19 200 bit/s the controller hears only noise and stays silent for the whole 600 ms.
  t.setSpeed(B19200, true);
  t.send(blockRequest(1, 0x46, 0, 0));
  EXPECT_TRUE(t.receive(1, 600).isEmpty());
  t.setSpeed(B9600, true);
  QByteArray bad = blockRequest(1, 0x46, 0, 0);
  // Flipping one bit of byte 6 spoils the frame's CRC; the controller must drop the frame without
  // answering.
  bad[6] = static_cast<char>(bad[6] ^ 1);
  t.send(bad);
  EXPECT_TRUE(t.receive(1, 600).isEmpty());
  t.send(blockRequest(1, 0x46, 0, 0));
  const QByteArray ident = t.receive(136, 2000);
  ASSERT_EQ(ident.size(), 136);
  // The identification answer carries the type field 60 bytes into the data, which begins after 6
  // leading bytes.
  EXPECT_EQ(ident.mid(6 + 60, 13), QByteArray("TYP: PVX5300 "));
}

TEST_F(KwzSim, ControlCommandsChangeStateAndInjectFaults) {
  start({"--controller", "addr=2,type=pvx5300"});
  Terminal t(dir.path("lines/COM1"));
  ASSERT_TRUE(t.ok());
  // Control commands change the controller's state directly; the next memory read shows program 42
  // at data byte 8.
  EXPECT_EQ(command(QStringLiteral("set COM1 2 program=42")), QStringLiteral("ok"));
  t.send(memoryRequest(2, 10, 0x0200, 9));
  QByteArray answer = t.receive(11, 2000);
  ASSERT_EQ(answer.size(), 11);
  EXPECT_EQ(static_cast<std::uint8_t>(answer[1 + 8]), 42);

  EXPECT_EQ(command(QStringLiteral("fault COM1 2 wrongack")), QStringLiteral("ok"));
  const QByteArray frame = memoryRequest(2, 10, 0x0200, 9);
  t.send(frame);
  answer = t.receive(11, 2000);
  ASSERT_EQ(answer.size(), 11);
  // Under the wrongack fault the acknowledgement no longer repeats the frame's check byte.
  EXPECT_NE(answer[0], frame[14]);
  // Line COM1 has no controller at address 9, so the command is refused with an error message.
  EXPECT_TRUE(command(QStringLiteral("set COM1 9 program=1")).startsWith(QStringLiteral("błąd: ")));

  // A write whose acknowledgement the PC rejected: it sends no data, and
  // the controller, waiting for them, must still see the next frame (a
  // terminal shows no ninth bit to tell it).
  EXPECT_EQ(command(QStringLiteral("fault COM1 2 wrongack")), QStringLiteral("ok"));
  // A write request to 0x1600 with the fault set still returns one acknowledgement byte. No data
  // follow it, and the next read must still be answered in full.
  t.send(memoryRequest(2, 15, 0x1600, 4));
  ASSERT_EQ(t.receive(1, 2000).size(), 1);
  t.send(memoryRequest(2, 10, 0x0200, 9));
  EXPECT_EQ(t.receive(11, 2000).size(), 11);
}

TEST_F(KwzSim, LineSpeedEmulationPacesTheAnswer) {
  // Line-speed emulation paces the answer at the controller's own 2400 bit/s instead of delivering
  // it at once.
  start({"--line-speed", "--controller", "addr=1,type=pvx5300,proto=1,speed=2400"});
  Terminal t(dir.path("lines/COM1"));
  ASSERT_TRUE(t.ok());
  t.setSpeed(B2400, true);
  QElapsedTimer timer;
  timer.start();
  t.send(blockRequest(1, 4, 0x0200, 128));
  const QByteArray answer = t.receive(261, 5000);
  ASSERT_EQ(answer.size(), 261);
  // 8 + 261 bytes of 11 bits at 2400 bit/s: about 1.23 s.
  EXPECT_GE(timer.elapsed(), 1150);
}

TEST_F(KwzSim, PlantFileAndCleanExit) {
  // The plant file names the line "K7" and puts a protocol 1 tdz6000 on it at address 9 with alarm
  // 4.
  testing_support::writeFile(dir.path("plant.json"), R"({"lines": [{"name": "K7", "controllers": [
      {"addr": 9, "type": "tdz6000", "proto": 1, "alarm": 4}]}]})");
  start({"--plant", dir.path("plant.json")});
  const QString link = dir.path("lines/K7");
  ASSERT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo(link).symLinkTarget().startsWith(QStringLiteral("/dev/pts/")));
  {
    Terminal t(link);
    ASSERT_TRUE(t.ok());
    t.setSpeed(B9600, true);
    // Function 0x46 with a trailing 7 is answered with 47 bytes; byte 24 of that answer carries
    // the configured alarm 4.
    QByteArray request = bytes({9, 0x46, 0, 0, 7});
    request = kwzlink::withCrc(request);
    t.send(request);
    const QByteArray answer = t.receive(47, 2000);
    ASSERT_EQ(answer.size(), 47);
    EXPECT_EQ(static_cast<std::uint8_t>(answer[24]), 4);
  }
  EXPECT_EQ(sim.devicePath(QStringLiteral("K7")), QFileInfo(link).symLinkTarget());
  // Stopping the simulator removes the line's link, which the last check confirms.
  EXPECT_TRUE(sim.stop());
  EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST_F(KwzSim, RefusesBadCommandLinesWithAMessage) {
  // "chamber=hot" is not a number, so the simulator refuses to start. If the process is still
  // running, the test waits for it so the exit code can be read.
  EXPECT_FALSE(sim.start({"--controller", "addr=1,chamber=hot"}));
  if (sim.process().state() != QProcess::NotRunning) {
    ASSERT_TRUE(sim.process().waitForFinished(5000));
  }
  // Exit code 2 marks a refused command line; the error output names the bad setting.
  EXPECT_EQ(sim.process().exitCode(), 2);
  EXPECT_TRUE(sim.errorOutput().contains(QStringLiteral("chamber=hot")));
}

TEST_F(KwzSim, RecordingControllerLeftRunning) {
  // Ten minutes of process a second.
  start({"--speed-up", "600", "--controller",
         "addr=1,type=pvx5300,proto=1,product=12345678,recipe=1:600/80/70/50,autostart=1"});
  Terminal t(dir.path("lines/COM1"));
  ASSERT_TRUE(t.ok());
  t.setSpeed(B9600, true);
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 1500) QThread::msleep(50);

  QByteArray request = bytes({1, 0x44, 0x01, 0x01, 0});
  request = kwzlink::withCrc(request);
  t.send(request);
  // Bytes 1 and 1 after function 0x44 request a ring block; its data begin at byte 3 and hold 4096
  // bytes.
  const QByteArray block = t.receive(4103, 8000);
  ASSERT_EQ(block.size(), 4103);
  EXPECT_TRUE(kwzlink::crcMatches(block));
  EXPECT_EQ(static_cast<std::uint8_t>(block[3]) >> 5, 0b101);  // the process header at the ring's first word
  // The header's bytes 8 to 15 hold the product number 12345678 one digit per byte.
  EXPECT_EQ(block.mid(3 + 8, 8), bytes({1, 2, 3, 4, 5, 6, 7, 8}));

  const QJsonArray recorded = QJsonDocument::fromJson(command(QStringLiteral("recorded COM1 1")).toUtf8()).array();
  ASSERT_EQ(recorded.size(), 1);
  const int samples = recorded[0].toObject().value(QStringLiteral("samples")).toInt();
  EXPECT_GE(samples, 10);
  // Every sample word the block holds is one the controller says it recorded
  // (more may have come since, held back while the block was read).
  int words = 0;
  // The loop steps through the block one 4-byte word at a time and counts the words whose top two
  // bits are 01, the sample words.
  for (int i = 3; i < 3 + 4096; i += 4) words += (static_cast<std::uint8_t>(block[i]) >> 6) == 0b01 ? 1 : 0;
  EXPECT_GE(words, 10);
  EXPECT_LE(words, samples);

  // All-zero arguments after 0x44 form the closing request, which is answered with 5 bytes.
  QByteArray done = bytes({1, 0x44, 0, 0, 0});
  done = kwzlink::withCrc(done);
  t.send(done);
  EXPECT_EQ(t.receive(5, 2000).size(), 5);
  EXPECT_EQ(command(QStringLiteral("process COM1 1 stop")), QStringLiteral("ok"));
  // Once the process is stopped, a pause is refused.
  EXPECT_TRUE(command(QStringLiteral("process COM1 1 pause")).startsWith(QStringLiteral("błąd: ")));
}
