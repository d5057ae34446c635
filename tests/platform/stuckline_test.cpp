// The termios port's drain on a line whose bytes stop leaving. A
// pseudo-terminal has no output queue of its own (its TIOCOUTQ is always 0
// and tcdrain returns at once), so this test binary stands in for the
// driver of a stuck adapter: it answers TIOCOUTQ and tcdrain itself while
// the line is stuck, and passes every other call to the kernel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <future>
#include <mutex>

#include "common/clock.h"
#include "platform/termiosport.h"

using platform::Parity;
using platform::PortError;
using platform::TermiosPort;

namespace {

// The stand-in driver. While `stuck`, TIOCOUTQ tells `queued` bytes, less
// one for every `msPerByte` of Clock time since `since` (0: nothing leaves),
// and tcdrain blocks as the kernel's would, until the line is let go.
struct StuckDriver {
  std::atomic<bool> stuck{false};
  std::atomic<int> queued{0};
  std::atomic<double> msPerByte{0};
  std::atomic<std::int64_t> since{0};
  std::atomic<int> drains{0};
  std::atomic<int> outputFlushes{0};
  std::mutex mutex;
  std::condition_variable released;

  int outq() {
    const double per = msPerByte;
    if (per <= 0) return queued;
    const auto gone = static_cast<int>(static_cast<double>(Clock::current().tickMs() - since) / per);
    return std::max(0, queued - gone);
  }
  void letGo() {
    {
      std::lock_guard lock(mutex);
      stuck = false;
    }
    released.notify_all();
  }
};

StuckDriver driver;

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (request == TIOCOUTQ && driver.stuck) {
    *static_cast<int*>(arg) = driver.outq();
    return 0;
  }
  return static_cast<int>(::syscall(SYS_ioctl, fd, request, arg));
}

extern "C" int tcdrain(int fd) {
  ++driver.drains;
  // A moving line empties in its own time, a stuck one never.
  if (driver.stuck && driver.msPerByte > 0)
    Clock::current().sleepMs(static_cast<std::int64_t>(std::ceil(driver.outq() * driver.msPerByte)));
  {
    std::unique_lock lock(driver.mutex);
    driver.released.wait(lock, [] { return !driver.stuck || driver.outq() == 0; });
  }
  return static_cast<int>(::syscall(SYS_ioctl, fd, TCSBRK, 1));
}

extern "C" int tcflush(int fd, int queue) noexcept {
  if (queue == TCOFLUSH || queue == TCIOFLUSH) {
    ++driver.outputFlushes;
    driver.queued = 0;
  }
  return static_cast<int>(::syscall(SYS_ioctl, fd, TCFLSH, queue));
}

namespace {

class StuckLineTest : public ::testing::Test {
 protected:
  StuckLineTest() {
    char name[256] = {};
    int slave = -1;
    if (::openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
      ::close(slave);
      port_ = std::make_unique<TermiosPort>(QString::fromLocal8Bit(name));
    }
  }
  ~StuckLineTest() override {
    driver.letGo();
    port_.reset();
    if (master_ >= 0) ::close(master_);
    driver.queued = 0;
    driver.msPerByte = 0;
    driver.drains = 0;
    driver.outputFlushes = 0;
  }
  // Bytes that leave at 9600 bit/s, 11 bit times each, or never.
  void jam(int bytes, bool moving) {
    driver.drains = 0;
    driver.outputFlushes = 0;
    driver.queued = bytes;
    driver.msPerByte = moving ? 11.0 * 1000.0 / 9600.0 : 0.0;
    driver.since = clock.tickMs();
    driver.stuck = true;
  }
  // Runs `call` on another thread; a call still blocked after a second
  // counts as hung (the line is then let go so the test can end).
  template <class Call>
  auto withinASecond(Call call, bool* hung) {
    auto done = std::async(std::launch::async, call);
    *hung = done.wait_for(std::chrono::seconds(1)) != std::future_status::ready;
    if (*hung) driver.letGo();
    return done.get();
  }

  TestClock clock;
  ScopedClock scoped{&clock};
  int master_ = -1;
  std::unique_ptr<TermiosPort> port_;
};

}  // namespace

TEST_F(StuckLineTest, DrainGivesUpWhenTheBytesStopLeavingAndFlushesThem) {
  ASSERT_TRUE(port_);
  ASSERT_EQ(port_->open(), PortError::None);
  ASSERT_EQ(port_->configure(9600, 2, Parity::None), PortError::None);
  ASSERT_TRUE(port_->write(QByteArray(12, '\x55')));
  jam(12, false);
  const std::int64_t start = clock.tickMs();
  bool hung = false;
  EXPECT_FALSE(withinASecond([&] { return port_->drain(); }, &hung));
  EXPECT_FALSE(hung) << "drain waited on a line that never empties";
  const std::int64_t waited = clock.tickMs() - start;
  EXPECT_GE(waited, 12 * 11 * 1000 / 9600);  // the bytes had their line time
  EXPECT_LE(waited, 12 * 11 * 1000 / 9600 + 200);
  EXPECT_EQ(driver.outputFlushes, 1);  // nothing of the frame leaves later
  EXPECT_EQ(driver.drains, 0);
  EXPECT_FALSE(port_->lastError().isEmpty());
}

TEST_F(StuckLineTest, ParitySwitchOnAStuckLineIsAnIoError) {
  ASSERT_TRUE(port_);
  ASSERT_EQ(port_->open(), PortError::None);
  ASSERT_TRUE(port_->write(QByteArray(2, '\x01')));
  jam(2, false);
  bool hung = false;
  EXPECT_EQ(withinASecond([&] { return port_->configure(9600, 1, Parity::Space); }, &hung), PortError::IoError);
  EXPECT_FALSE(hung) << "the parity switch waited on a line that never empties";
}

TEST_F(StuckLineTest, SlowButMovingLineDrainsWhole) {
  ASSERT_TRUE(port_);
  ASSERT_EQ(port_->open(), PortError::None);
  ASSERT_EQ(port_->configure(9600, 2, Parity::None), PortError::None);
  ASSERT_TRUE(port_->write(QByteArray(40, '\x55')));
  jam(40, true);
  const std::int64_t start = clock.tickMs();
  bool hung = false;
  EXPECT_TRUE(withinASecond([&] { return port_->drain(); }, &hung));
  EXPECT_FALSE(hung);
  EXPECT_EQ(driver.outputFlushes, 0);
  EXPECT_EQ(driver.drains, 1);  // the transmitter's own last bytes
  EXPECT_LE(clock.tickMs() - start, 40 * 11 * 1000 / 9600 + 12);
}
