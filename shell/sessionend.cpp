/*
 * A SIGTERM handler and the session manager's commitDataRequest both reach noteEnd: the handler
 * through a byte in a non-blocking pipe that a socket notifier reports on the windows' thread.
 */
#include "shell/sessionend.h"

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <csignal>

#include "shell/session.h"

namespace shell {

namespace {
int pipeFds[2] = {-1, -1};
struct sigaction previous;

extern "C" void onTerminate(int) {
  // write may change errno, so it is restored for the interrupted code; a full pipe only drops the
  // byte, since an unread byte already wakes the reader.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
  errno = saved;
}
}  // namespace

SessionEnd::SessionEnd(Session& session, QObject* parent) : QObject(parent), session_(session) {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::commitDataRequest, this, &SessionEnd::noteEnd, Qt::DirectConnection);
  // A second instance while a pipe exists, or a failed pipe2, keeps only the commitDataRequest
  // connection, and installed() stays false.
  if (pipeFds[0] != -1 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGTERM, &action, &previous) != 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::readSignal);
}

SessionEnd::~SessionEnd() {
  if (!notifier_) return;
  ::sigaction(SIGTERM, &previous, nullptr);
  delete notifier_;
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

void SessionEnd::readSignal() {
  char bytes[16];
  // Drains every pending byte, so several signals cause one noteEnd; the empty non-blocking pipe
  // ends the loop.
  while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
  }
  noteEnd();
}

void SessionEnd::noteEnd() {
  session_.endOfSession = true;
  emit ended();
}

}  // namespace shell
