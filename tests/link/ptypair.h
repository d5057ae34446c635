#pragma once

#include <QString>
#include <atomic>
#include <thread>

// Pseudo-terminals for tests that need a device path on both ends of a line.
namespace linktest {

// One openpty pair: the slave's path for a program to open, the master's
// descriptor for the test to play the other end.
class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool ok() const { return master_ >= 0; }
  const QString& path() const { return path_; }
  int master() const { return master_; }
  // Bytes that arrived from the slave side within `ms`, at most `count`.
  QByteArray receive(int count, int ms);

 private:
  int master_ = -1;
  QString path_;
};

// Two pty pairs joined at their masters by a forwarding thread: a null-modem
// cable with a device path at each end (what socat's pty,pty link gives).
class PtyCable {
 public:
  PtyCable();
  ~PtyCable();
  const QString& endA() const { return a_.path(); }
  const QString& endB() const { return b_.path(); }
  bool ok() const { return a_.ok() && b_.ok(); }

 private:
  Pty a_;
  Pty b_;
  std::atomic<bool> stop_{false};
  std::thread forward_;
};

}  // namespace linktest
