// The termios port on a pseudo-terminal pair: opening and locking, line
// settings, exact-count reads, waits and the RS-485 request.
#include "platform/termiosport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <thread>

#include "platform/portpaths.h"
#include "platform/serialdevices.h"
#include "platform/tracedport.h"
#include "tests/support/testdirs.h"

using platform::Parity;
using platform::PortError;
using platform::TermiosPort;

namespace {

// The controller's end of the line is the master side of a pty; the port
// under test opens the slave device by its path.
class Pty {
 public:
  // If openpty fails, path_ stays empty and master_ stays -1, so the destructor closes nothing.
  // The master is made non-blocking so that receive() can poll it without hanging.
  Pty() {
    char name[256] = {};
    int slave = -1;
    if (::openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
      path_ = QString::fromLocal8Bit(name);
      ::close(slave);  // the port opens its own descriptor
      ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
  }
  ~Pty() {
    if (master_ >= 0) ::close(master_);
  }
  const QString& path() const { return path_; }
  // A short write trips the ASSERT inside this void helper; that returns only from send, so the
  // test records the failure but goes on.
  void send(const QByteArray& b) {
    ASSERT_EQ(::write(master_, b.constData(), static_cast<size_t>(b.size())), b.size());
  }
  // Polls until `count` bytes are in or `ms` have passed, sleeping 1 ms after each empty read; it
  // may return fewer bytes than asked, so callers compare the whole result.
  QByteArray receive(int count, int ms = 1000) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < count && t.elapsed() < ms) {
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0)
        got.append(buf, n);
      else
        ::usleep(1000);
    }
    return got;
  }

 private:
  int master_ = -1;
  QString path_;
};

// Opens its own descriptor, with O_NONBLOCK so the open never waits on the line; a failed open or
// tcgetattr goes unchecked and returns every field zero.
termios settingsOf(const QString& path) {
  termios t{};
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ::tcgetattr(fd, &t);
  ::close(fd);
  return t;
}

}  // namespace

// A missing path gives NoDevice. A plain file and a directory exist but are not terminals, and
// both give Other. dir.path() with no name is the temporary directory itself.
TEST(TermiosPortTest, OpeningFailuresAreTold) {
  testing_support::TempDir dir;
  EXPECT_EQ(TermiosPort(dir.path(QStringLiteral("no-such-tty"))).open(), PortError::NoDevice);
  testing_support::writeFile(dir.path(QStringLiteral("plain")), "x");
  EXPECT_EQ(TermiosPort(dir.path(QStringLiteral("plain"))).open(), PortError::Other);  // not a terminal
  EXPECT_EQ(TermiosPort(dir.path()).open(), PortError::Other);                         // a directory
}

// After first.close() the same second object opens at once, so close releases the lock and an
// InUse result leaves the object able to retry.
TEST(TermiosPortTest, SecondOpenOfALockedLineIsInUse) {
  Pty pty;
  TermiosPort first(pty.path());
  ASSERT_EQ(first.open(), PortError::None);
  TermiosPort second(pty.path());
  EXPECT_EQ(second.open(), PortError::InUse);
  first.close();
  EXPECT_EQ(second.open(), PortError::None);
}

TEST(TermiosPortTest, StickParityAndStopBitsReachTheDriver) {
  Pty pty;
  TermiosPort port(pty.path());
  ASSERT_EQ(port.configure(19200, 1, Parity::Mark), PortError::None);  // kept until open
  ASSERT_EQ(port.open(), PortError::None);
  // The lock (TIOCEXCL) keeps other openers out: read the settings first,
  // then through a port of our own after closing.
  port.close();
  termios t = settingsOf(pty.path());
  // A pty drops PARENB itself (it carries no parity); the stick and odd bits
  // show what was asked for.
  EXPECT_EQ(t.c_cflag & (CMSPAR | PARODD), static_cast<tcflag_t>(CMSPAR | PARODD));
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  // One stop bit leaves CSTOPB clear, and the asked 19200 appears as the B19200 speed constant.
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(t.c_iflag & (INPCK | IGNPAR | PARMRK), 0u) << "no parity check on input";

  ASSERT_EQ(port.open(), PortError::None) << port.lastError().toStdString();
  ASSERT_EQ(port.configure(19200, 1, Parity::Space), PortError::None);
  port.close();
  t = settingsOf(pty.path());
  EXPECT_EQ(t.c_cflag & (CMSPAR | PARODD), static_cast<tcflag_t>(CMSPAR));

  ASSERT_EQ(port.open(), PortError::None);
  ASSERT_EQ(port.configure(9600, 2, Parity::None), PortError::None);
  port.close();
  t = settingsOf(pty.path());
  EXPECT_EQ(t.c_cflag & (PARENB | CMSPAR), 0u);
  EXPECT_EQ(t.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  // A rate with no termios speed constant is refused as Other and keeps the last good rate, so
  // baud() still reports 9600.
  EXPECT_EQ(port.configure(12345, 2, Parity::None), PortError::Other);
  EXPECT_EQ(port.baud(), 9600);
}

TEST(TermiosPortTest, BytesBothWaysAndCounts) {
  Pty pty;
  TermiosPort port(pty.path());
  ASSERT_EQ(port.open(), PortError::None);
  // drain() before receive() ensures the five bytes have left the port before the master reads
  // them.
  ASSERT_TRUE(port.write(QByteArray::fromHex("0102030405")));
  EXPECT_TRUE(port.drain());
  EXPECT_EQ(pty.receive(5), QByteArray::fromHex("0102030405"));

  EXPECT_EQ(port.available(), 0);
  pty.send(QByteArray::fromHex("AABBCC"));
  ASSERT_TRUE(port.waitForBytes(3, 1000, nullptr));
  EXPECT_EQ(port.available(), 3);
  EXPECT_EQ(port.read(2), QByteArray::fromHex("AABB"));  // never more than asked
  EXPECT_EQ(port.available(), 1);
  port.discardInput();
  EXPECT_EQ(port.available(), 0);
  EXPECT_EQ(port.read(4), QByteArray());  // nothing there: never waits
}

// waitForInput reacts to input arriving during the call. A byte already waiting when it starts
// does not end it, so the call lasts its full 60 ms. The 50 ms floor and 1000 ms ceiling allow for
// coarse timers.
TEST(TermiosPortTest, WaitEndsOnNewInputOnlyAndOtherwiseAfterItsTime) {
  Pty pty;
  TermiosPort port(pty.path());
  ASSERT_EQ(port.open(), PortError::None);
  pty.send("x");
  ASSERT_TRUE(port.waitForBytes(1, 1000, nullptr));
  ASSERT_EQ(port.available(), 1);
  QElapsedTimer t;
  t.start();
  port.waitForInput(60);  // the waiting byte does not end it
  EXPECT_GE(t.elapsed(), 50);
  EXPECT_LT(t.elapsed(), 1000);
}

TEST(TermiosPortTest, WaitForBytesEndsWhenTheCountIsInOrItsTimeIsUp) {
  Pty pty;
  TermiosPort port(pty.path());
  ASSERT_EQ(port.open(), PortError::None);
  pty.send("ab");
  // The last three bytes come about 30 ms after the first two, so waitForBytes(5) can only succeed
  // after that pause.
  std::thread rest([&] {
    ::usleep(30'000);
    pty.send("cde");
  });
  QElapsedTimer t;
  t.start();
  const bool got = port.waitForBytes(5, 2000, nullptr);
  const qint64 took = t.elapsed();
  rest.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(port.available(), 5);
  EXPECT_GE(took, 25);  // the first two bytes did not end it
  EXPECT_LT(took, 1000);

  t.restart();
  EXPECT_TRUE(port.waitForBytes(5, 1000, nullptr));  // already there: no wait at all
  EXPECT_LT(t.elapsed(), 50);
  t.restart();
  // Six bytes are never sent: the wait returns false after its 60 ms, and the five stay buffered
  // for the read below.
  EXPECT_FALSE(port.waitForBytes(6, 60, nullptr));
  EXPECT_GE(t.elapsed(), 55);
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ(port.read(8), QByteArray("abcde"));

  // "Przerwij": the next byte in ends the wait, not the count or the time.
  const std::atomic<bool> stop{true};
  std::thread one([&] {
    ::usleep(30'000);
    pty.send("f");
  });
  t.restart();
  // After read(8) emptied the input, only 'f' arrives and the count of five is never reached, so
  // false within 500 ms means the arriving byte ended the wait.
  EXPECT_FALSE(port.waitForBytes(5, 1000, &stop));
  EXPECT_LT(t.elapsed(), 500);
  one.join();
}

TEST(TermiosPortTest, Rs485RequestOnAPtyIsNoError) {
  Pty pty;
  TermiosPort port(pty.path());
  // The RS-485 request is made before open; on a pty it ends unapplied, yet the port opens, takes
  // RTS changes and writes.
  port.setRs485(true);
  ASSERT_EQ(port.open(), PortError::None);
  EXPECT_FALSE(port.rs485Applied());  // the pty has no such mode: the converter switches itself
  EXPECT_TRUE(port.isOpen());
  port.setRts(true);
  port.setRts(false);
  EXPECT_TRUE(port.write("ok"));
}

TEST(TermiosPortTest, TraceShowsEveryByte) {
  Pty pty;
  QStringList lines;
  // The handler must be a plain function pointer, so a captureless lambda reaches the list through
  // this static. It is set back to null, and the old handler restored, before `lines` goes out of
  // scope.
  static QStringList* sink = nullptr;
  sink = &lines;
  const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    if (sink) sink->append(m);
  });
  platform::enableSerialTrace(true);
  {
    platform::TracedPort port(std::make_unique<TermiosPort>(pty.path()));
    ASSERT_EQ(port.open(), PortError::None);
    port.write(QByteArray::fromHex("01FE0C"));
    pty.send(QByteArray::fromHex("6D"));
    port.waitForBytes(1, 1000, nullptr);
    port.read(1);
  }
  platform::enableSerialTrace(false);
  qInstallMessageHandler(previous);
  sink = nullptr;
  const QString all = lines.join(QLatin1Char('\n'));
  // Written bytes are traced after "->" and read bytes after "<-", each as upper-case hex pairs
  // separated by spaces.
  EXPECT_TRUE(all.contains(QStringLiteral("-> 01 FE 0C"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("<- 6D"))) << all.toStdString();
}

TEST(PortPaths, DefaultsAndWkwzIniOverrides) {
  testing_support::TempDir dir;
  const QString ini = dir.path(QStringLiteral("wkwz.ini"));
  // With no ini file yet, COM n maps to /dev/ttyS(n-1) for n from 1 to 8, e.g. 8 gives ttyS7; 0
  // and 9 give an empty path.
  EXPECT_EQ(platform::devicePathForPort(1, ini), QStringLiteral("/dev/ttyS0"));
  EXPECT_EQ(platform::devicePathForPort(8, ini), QStringLiteral("/dev/ttyS7"));
  EXPECT_TRUE(platform::devicePathForPort(0, ini).isEmpty());
  EXPECT_TRUE(platform::devicePathForPort(9, ini).isEmpty());
  // A [Porty] key COMn overrides just that port; COM2 has no key and keeps its default.
  testing_support::writeFile(ini, "[Porty]\nCOM3=/dev/ttyUSB0\nCOM4=/dev/serial/by-id/usb-FTDI_1234-if00-port0\n");
  EXPECT_EQ(platform::devicePathForPort(3, ini), QStringLiteral("/dev/ttyUSB0"));
  EXPECT_EQ(platform::devicePathForPort(4, ini), QStringLiteral("/dev/serial/by-id/usb-FTDI_1234-if00-port0"));
  EXPECT_EQ(platform::devicePathForPort(2, ini), QStringLiteral("/dev/ttyS1"));
}

TEST(SerialDevices, UsbConvertersAreRecognised) {
  testing_support::TempDir dir;
  // A stand-in for /sys/class/tty: one USB converter, one on-board UART.
  QDir root(dir.path());
  // This is a fake sysfs tree. Each class/<name>/device link points into a device directory, under
  // usb1 for ttyUSB0 and under platform for ttyS0. isUsbSerialDevice takes the class directory as
  // its sysfs root.
  root.mkpath(QStringLiteral("devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0"));
  root.mkpath(QStringLiteral("devices/platform/serial8250/ttyS0"));
  root.mkpath(QStringLiteral("class/ttyUSB0"));
  root.mkpath(QStringLiteral("class/ttyS0"));
  QFile::link(dir.path(QStringLiteral("devices/pci0000:00/usb1/1-2/1-2:1.0")),
              dir.path(QStringLiteral("class/ttyUSB0/device")));
  QFile::link(dir.path(QStringLiteral("devices/platform/serial8250")), dir.path(QStringLiteral("class/ttyS0/device")));
  const QString sys = dir.path(QStringLiteral("class"));
  EXPECT_TRUE(platform::isUsbSerialDevice(QStringLiteral("/dev/ttyUSB0"), sys));
  EXPECT_FALSE(platform::isUsbSerialDevice(QStringLiteral("/dev/ttyS0"), sys));
  // A pts device has no class entry here and is not USB; the by-id path has no entry either, yet
  // it counts as USB.
  EXPECT_FALSE(platform::isUsbSerialDevice(QStringLiteral("/dev/pts/3"), sys));
  EXPECT_TRUE(platform::isUsbSerialDevice(QStringLiteral("/dev/serial/by-id/usb-FTDI_1234-if00-port0"), sys));
}
