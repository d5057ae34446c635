/*
 * Serves each simulated Line on a pseudo-terminal reachable through a symbolic link, and shuttles
 * bytes between the terminal and the Line in a poll loop. serve() opens the terminal in raw mode
 * at 9600 baud, makes the master non-blocking and creates the link. Each pump() waits on every
 * master and an optional extra descriptor, passes what arrives to Line::transmit along with the
 * terminal's current settings, then writes out whatever the Line has produced. run() repeats
 * pump() until `stop` returns true, and the destructor removes the links and closes the
 * descriptors.
 */
#include "sim/ptyserver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "common/clock.h"

namespace sim {

namespace {

// Speeds not listed here come out as 0.
int baudOf(speed_t s) {
  switch (s) {
    case B300:
      return 300;
    case B600:
      return 600;
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    case B230400:
      return 230400;
    default:
      return 0;
  }
}

}  // namespace

struct PtyServer::Served {
  Line* line = nullptr;
  int master = -1;
  int slave = -1;  // kept open so the terminal lives while no program has it open
  QString device;
  QString link;
  QByteArray unsent;  // answer bytes the terminal did not take yet
};

PtyServer::PtyServer() = default;

// Links go first, then both descriptors of every line.
PtyServer::~PtyServer() {
  removeLinks();
  for (auto& s : lines_) {
    if (s->master >= 0) ::close(s->master);
    if (s->slave >= 0) ::close(s->slave);
  }
}

// Returns an empty string on success or an error text; on failure the terminal is closed and the
// line is not served.
QString PtyServer::serve(Line& line, const QString& linkPath) {
  auto s = std::make_unique<Served>();
  s->line = &line;
  char name[256] = {};
  if (::openpty(&s->master, &s->slave, name, nullptr, nullptr) != 0)
    return QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
  s->device = QString::fromLocal8Bit(name);
  // Raw 9600 baud is only the starting setting; the program that opens the terminal may change it,
  // and readFrom() reads the current one each time.
  termios t{};
  ::tcgetattr(s->slave, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  ::tcsetattr(s->slave, TCSANOW, &t);
  ::fcntl(s->master, F_SETFL, ::fcntl(s->master, F_GETFL) | O_NONBLOCK);
  ::fcntl(s->master, F_SETFD, FD_CLOEXEC);
  ::fcntl(s->slave, F_SETFD, FD_CLOEXEC);

  const QFileInfo info(linkPath);
  QDir().mkpath(info.absolutePath());
  // A link left by a run that was killed hard is replaced; anything else in
  // the way is not ours to remove.
  if (info.isSymLink()) QFile::remove(linkPath);
  if (QFileInfo::exists(linkPath) || info.isSymLink()) {
    ::close(s->master);
    ::close(s->slave);
    return QStringLiteral("%1 już istnieje i nie jest dowiązaniem").arg(linkPath);
  }
  // The link points at the terminal's device name.
  if (::symlink(name, QFile::encodeName(linkPath).constData()) != 0) {
    const QString error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(s->master);
    ::close(s->slave);
    return QStringLiteral("symlink %1: %2").arg(linkPath, error);
  }
  s->link = linkPath;
  lines_.push_back(std::move(s));
  return {};
}

// `index` counts lines in the order serve() added them.
QString PtyServer::devicePath(int index) const { return lines_.at(index)->device; }
QString PtyServer::linkPath(int index) const { return lines_.at(index)->link; }

void PtyServer::removeLinks() {
  for (auto& s : lines_) {
    if (!s->link.isEmpty()) {
      const QFileInfo info(s->link);
      // A link is removed only while it is still a symbolic link to this terminal, so a path taken
      // over by something else is left alone; the path is cleared either way, so the removal
      // happens once.
      if (info.isSymLink() && info.symLinkTarget() == s->device) QFile::remove(s->link);
      s->link.clear();
    }
  }
}

void PtyServer::readFrom(Served& s) {
  char buffer[4096];
  for (;;) {
    // Drains the master until a read returns 0 or fails, as it does when the non-blocking terminal
    // is empty.
    const ssize_t n = ::read(s.master, buffer, sizeof buffer);
    if (n <= 0) return;
    // The program's settings at the time we read: speed and stop bits are
    // real; parity is not carried by a pseudo-terminal.
    termios t{};
    WireSettings settings;
    // If the settings cannot be read, the WireSettings defaults are passed on.
    if (::tcgetattr(s.slave, &t) == 0) {
      settings.baud = baudOf(::cfgetospeed(&t));
      settings.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    }
    settings.parity = platform::Parity::None;
    settings.parityKnown = false;
    s.line->transmit(QByteArrayView(buffer, n), settings);
  }
}

void PtyServer::writeTo(Served& s) {
  // Everything the Line has ready joins the backlog before the writing starts.
  const int ready = s.line->available();
  if (ready > 0) s.unsent.append(s.line->take(ready));
  while (!s.unsent.isEmpty()) {
    const ssize_t n = ::write(s.master, s.unsent.constData(), static_cast<size_t>(s.unsent.size()));
    if (n <= 0) return;  // the terminal is full; the rest goes next round
    s.unsent.remove(0, n);
  }
}

void PtyServer::pump(int maxWaitMs, int extraFd, const std::function<void()>& onExtra) {
  std::vector<pollfd> fds;
  for (auto& s : lines_) fds.push_back({s->master, POLLIN, 0});
  if (extraFd >= 0) fds.push_back({extraFd, POLLIN, 0});

  // The wait shrinks to 5 ms while answer bytes are pending, and to the Line's next timed event,
  // rounded up to whole milliseconds and never below zero: an event 2300 µs away gives 3 ms.
  int wait = maxWaitMs;
  const std::int64_t nowUs = Line::nowUs();
  for (auto& s : lines_) {
    if (!s->unsent.isEmpty()) wait = std::min(wait, 5);
    if (auto next = s->line->nextEventUs()) {
      const auto ms = static_cast<int>(std::ceil(static_cast<double>(*next - nowUs) / 1000.0));
      wait = std::min(wait, std::max(ms, 0));
    }
  }
  const int n = ::poll(fds.data(), fds.size(), std::max(wait, 0));
  if (n > 0) {
    // The poll entries follow the order of lines_, and the extra descriptor, when present, is
    // last.
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (fds[i].revents & POLLIN) readFrom(*lines_[i]);
    // A hangup counts as readiness too, so the extra handler also learns that its descriptor has
    // closed.
    if (extraFd >= 0 && (fds.back().revents & (POLLIN | POLLHUP)) && onExtra) onExtra();
  }
  // Writing happens on every round, a timeout included, so output the Line produces on its own
  // timing still goes out.
  for (auto& s : lines_) writeTo(*s);
}

// Each round waits at most 50 ms, so `stop` is checked at least that often.
void PtyServer::run(const std::function<bool()>& stop, int extraFd, const std::function<void()>& onExtra) {
  while (!stop()) pump(50, extraFd, onExtra);
}

}  // namespace sim
