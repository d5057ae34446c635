#include "platform/termiosport.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "common/clock.h"

namespace platform {

namespace {

// Beyond the line time of the queued bytes, how long a drain waits for a
// converter's latency (USB adapters send in frames) and the scheduler
// before it takes the line for stuck.
constexpr std::int64_t kDrainMarginMs = 100;

PortError openErrorKind(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return PortError::NoDevice;
    case EBUSY:
    case EWOULDBLOCK:
      return PortError::InUse;
    case EIO:
      return PortError::IoError;
    default:
      return PortError::Other;
  }
}

// A pseudo-terminal takes every setting but the parity bit (it carries no
// parity), and glibc then reports EINVAL although the rest was applied.
// Such a line is fine for us: only a real adapter's ninth bit matters.
bool parityDroppedOnly(int fd, const termios& wanted) {
  termios now{};
  if (::tcgetattr(fd, &now) != 0) return false;
  const tcflag_t ignore = PARENB;
  return (now.c_cflag & ~ignore) == (wanted.c_cflag & ~ignore) && ::cfgetospeed(&now) == ::cfgetospeed(&wanted);
}

}  // namespace

unsigned int termiosSpeed(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return 0;
  }
}

TermiosPort::TermiosPort(QString devicePath) : path_(std::move(devicePath)) {}

TermiosPort::~TermiosPort() { close(); }

PortError TermiosPort::fail(PortError kind) {
  lastError_ = QString::fromLocal8Bit(std::strerror(errno));
  return kind;
}

PortError TermiosPort::open() {
  if (fd_ >= 0) return PortError::None;
  const QByteArray path = path_.toLocal8Bit();
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(openErrorKind(errno));
  // Another program (or another of our own processes) holding the line would
  // mix its bytes into ours: refuse to share it. flock covers cooperating
  // programs, TIOCEXCL every later open() by anyone but root.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const PortError kind = (errno == EWOULDBLOCK) ? PortError::InUse : PortError::Other;
    fail(kind);
    ::close(fd);
    return kind;
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    const PortError kind = (errno == EIO) ? PortError::IoError : PortError::Other;
    fail(kind);
    ::close(fd);
    return kind;
  }
  ::ioctl(fd, TIOCEXCL);
  fd_ = fd;
  const PortError configured = apply();
  if (configured != PortError::None) {
    close();
    return configured;
  }
  // DTR and RTS off until a transmission asks for RTS.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd_, TIOCMBIC, &lines);
  applyRs485();
  ::tcflush(fd_, TCIOFLUSH);
  return PortError::None;
}

void TermiosPort::close() {
  input_.clear();
  if (fd_ < 0) return;
  ::ioctl(fd_, TIOCNXCL);
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

PortError TermiosPort::configure(int baud, int stopBits, Parity parity) {
  if (termiosSpeed(baud) == 0) {
    lastError_ = QStringLiteral("nieobsługiwana prędkość %1").arg(baud);
    return PortError::Other;
  }
  const bool changed = baud != baud_ || stopBits != stopBits_ || parity != parity_;
  baud_ = baud;
  stopBits_ = stopBits == 1 ? 1 : 2;
  parity_ = parity;
  if (fd_ < 0 || !changed) return PortError::None;
  // Bytes already queued must leave with the parity they were written under;
  // a line that does not let them go has failed.
  if (!drain()) return PortError::IoError;
  return apply();
}

PortError TermiosPort::apply() {
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return fail(errno == EIO ? PortError::IoError : PortError::Other);
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  if (stopBits_ == 2) tio.c_cflag |= CSTOPB;
  switch (parity_) {
    case Parity::None:
      break;
    case Parity::Mark:
      tio.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case Parity::Space:
      tio.c_cflag |= PARENB | CMSPAR;
      break;
  }
  // The parity bit only marks address bytes on their way out; answers are
  // taken whatever their ninth bit, never dropped or marked.
  tio.c_iflag &= ~static_cast<tcflag_t>(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  const speed_t speed = termiosSpeed(baud_);
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd_, TCSANOW, &tio) == 0) return PortError::None;
  if (errno == EINVAL && parity_ != Parity::None && parityDroppedOnly(fd_, tio)) return PortError::None;
  return fail(errno == EIO ? PortError::IoError : PortError::Other);
}

bool TermiosPort::write(const QByteArray& bytes) {
  if (fd_ < 0) return false;
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The output queue is full: wait for room, but never hang on a dead line.
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) {
        fail(PortError::IoError);
        return false;
      }
      continue;
    }
    fail(PortError::IoError);
    return false;
  }
  return true;
}

bool TermiosPort::drain() {
  if (fd_ < 0) return false;
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
    // A driver that cannot tell its queue leaves only tcdrain to go on.
    if (errno == ENOTTY || errno == EINVAL) return ::tcdrain(fd_) == 0;
    fail(PortError::IoError);
    return false;
  }
  // tcdrain alone would wait for ever on a line whose bytes stop leaving
  // (flow control that never releases, a converter that died): the queue
  // gets its line time and a margin, then it is given up.
  Clock& clock = Clock::current();
  const double msPerByte = 1000.0 * (1 + 8 + (parity_ == Parity::None ? 0 : 1) + stopBits_) / baud_;
  const std::int64_t deadline =
      clock.tickMs() + static_cast<std::int64_t>(std::ceil(queued * msPerByte)) + kDrainMarginMs;
  while (queued > 0) {
    if (clock.tickMs() >= deadline) {
      ::tcflush(fd_, TCOFLUSH);  // what is left must not go out behind a later frame
      lastError_ = QStringLiteral("linia nie wysyła danych (%1 B w kolejce)").arg(queued);
      return false;
    }
    // Most of the queue leaves within one sleep; the rest is looked at
    // every millisecond.
    clock.sleepMs(std::clamp<std::int64_t>(static_cast<std::int64_t>(queued * msPerByte), 1, 10));
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
      fail(PortError::IoError);
      return false;
    }
  }
  // Only the transmitter's own few bytes are left; the serial drivers bound
  // that wait themselves.
  return ::tcdrain(fd_) == 0;
}

int TermiosPort::outputPending() {
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
  return n;
}

void TermiosPort::takeFromDriver() {
  if (fd_ < 0) return;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      input_.append(chunk, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // nothing more there (EAGAIN) or the line failed
  }
}

int TermiosPort::available() {
  takeFromDriver();
  return static_cast<int>(input_.size());
}

QByteArray TermiosPort::read(int maxCount) {
  if (fd_ < 0 || maxCount <= 0) return {};
  takeFromDriver();
  QByteArray out = input_.left(maxCount);
  input_.remove(0, out.size());
  return out;
}

void TermiosPort::discardInput() {
  input_.clear();
  if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

void TermiosPort::discardOutput() {
  if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
}

void TermiosPort::waitForInput(int maxMs) {
  if (fd_ < 0 || maxMs <= 0) return;
  const int before = available();
  if (before == 0) {
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, maxMs);
    return;
  }
  // poll() reports the bytes already waiting at once; only a new byte may
  // end this wait, so a loop waiting for a count moves on in time. Half a
  // millisecond is under one byte time at every speed the controllers use.
  for (int waitedUs = 0; waitedUs < maxMs * 1000; waitedUs += 500) {
    ::usleep(500);
    if (available() != before) return;
  }
}

bool TermiosPort::waitForBytes(int count, int maxMs, const std::atomic<bool>* stop) {
  if (fd_ < 0) return false;
  takeFromDriver();
  if (input_.size() >= count) return true;
  using std::chrono::steady_clock;
  const steady_clock::time_point deadline = steady_clock::now() + std::chrono::milliseconds(std::max(0, maxMs));
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>((left + 999) / 1000));
    if (ready < 0 && errno != EINTR) return false;
    takeFromDriver();
    if (input_.size() >= count) return true;
    if (stop && stop->load(std::memory_order_relaxed)) return false;
    // A line that hung up (an adapter pulled out) reports so at once, again
    // and again: nothing more will come within this wait.
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) return false;
  }
}

void TermiosPort::setRts(bool on) {
  if (fd_ < 0) return;
  int line = TIOCM_RTS;
  ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);
}

void TermiosPort::setRs485(bool on) {
  rs485Wanted_ = on;
  if (fd_ >= 0) applyRs485();
}

void TermiosPort::applyRs485() {
  serial_rs485 conf{};
  if (rs485Wanted_) conf.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
  // ENOTTY / EINVAL: the driver has no RS-485 mode (a pseudo-terminal, a USB
  // converter that switches direction itself). That is a normal set-up, not
  // a failure of the port.
  rs485Applied_ = ::ioctl(fd_, TIOCSRS485, &conf) == 0;
}

}  // namespace platform
