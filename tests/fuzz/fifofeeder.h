#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <thread>

namespace testing_support {

// A FIFO at `path` whose writer, a thread of its own, waits for a reader,
// writes `bytes` and closes. Code that opens it the ordinary way gets the
// bytes and then an end, so code that should have refused the FIFO reads it
// instead of hanging the test. At most a pipe's buffer (64 KiB) of bytes.
class FifoFeeder {
 public:
  FifoFeeder(const QString& path, QByteArray bytes) : path_(QFile::encodeName(path)) {
    made_ = ::mkfifo(path_.constData(), 0600) == 0;
    if (!made_) return;
    // A reader of our own from the start: the writer never waits for the
    // code under test, which may move the FIFO aside instead of opening it
    // (a writer blocked on a FIFO renamed away was never let go).
    holder_ = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_ = std::thread([this, bytes] {
      // A reader that closes at once must not take the test down with SIGPIPE.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      const int fd = ::open(path_.constData(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      [[maybe_unused]] const auto written = ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
      ::close(fd);
    });
  }
  ~FifoFeeder() {
    if (!made_) return;
    writer_.join();
    if (holder_ >= 0) ::close(holder_);
    ::unlink(path_.constData());
  }
  FifoFeeder(const FifoFeeder&) = delete;
  FifoFeeder& operator=(const FifoFeeder&) = delete;

  bool made() const { return made_; }

 private:
  QByteArray path_;
  bool made_ = false;
  int holder_ = -1;
  std::thread writer_;
};

}  // namespace testing_support
