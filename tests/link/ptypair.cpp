/*
 * Opens pseudo-terminal pairs in raw mode with a non-blocking master kept for the test, and joins
 * two of them with a background thread that copies bytes between their masters in both directions.
 * Pty's constructor records the slave's path and closes its own slave descriptor, leaving the
 * program under test to open the path. PtyCable's thread loops until the destructor sets stop_ and
 * joins it.
 */
#include "tests/link/ptypair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>

namespace linktest {

Pty::Pty() {
  char name[256] = {};
  int slave = -1;
  termios raw{};
  ::cfmakeraw(&raw);
  // On failure the constructor returns with no path set.
  if (::openpty(&master_, &slave, name, &raw, nullptr) != 0) return;
  path_ = QString::fromLocal8Bit(name);
  ::close(slave);
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
}

Pty::~Pty() {
  if (master_ >= 0) ::close(master_);
}

QByteArray Pty::receive(int count, int ms) {
  QByteArray got;
  QElapsedTimer t;
  t.start();
  while (got.size() < count && t.elapsed() < ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char buf[512];
    // Asks only for the bytes still missing, capped at the buffer: for count 600, the first read
    // takes up to 512 and a later one up to 88.
    const ssize_t n = ::read(master_, buf, static_cast<size_t>(std::min<qsizetype>(count - got.size(), 512)));
    if (n > 0) got.append(buf, n);
  }
  return got;
}

PtyCable::PtyCable() {
  forward_ = std::thread([this] {
    pollfd p[2] = {{a_.master(), POLLIN, 0}, {b_.master(), POLLIN, 0}};
    char buf[512];
    while (!stop_) {
      // The 20 ms timeout bounds how long the loop can go before it sees stop_.
      if (::poll(p, 2, 20) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
        if (n <= 0) continue;
        const int to = p[1 - i].fd;
        // Partial or refused writes are retried after 500 µs; setting stop_ abandons the rest of
        // the buffer.
        for (ssize_t done = 0; done < n && !stop_;) {
          const ssize_t w = ::write(to, buf + done, static_cast<size_t>(n - done));
          if (w > 0)
            done += w;
          else
            ::usleep(500);
        }
      }
    }
  });
}

PtyCable::~PtyCable() {
  stop_ = true;
  if (forward_.joinable()) forward_.join();
}

}  // namespace linktest
