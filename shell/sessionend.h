#pragma once

#include <QObject>

class QSocketNotifier;

namespace shell {

struct Session;

// The end of the desktop session or of the system: SIGTERM (what systemd
// and the session manager send at logout and shutdown) and the session
// manager's request to save, both only set session.endOfSession; the main
// window's housekeeping timer then closes the window the normal way, so the
// station files are written and the flag records a proper close.
//
// The signal handler itself only writes a byte into a pipe (nothing else is
// safe inside a handler); a socket notifier reads it on the windows' thread.
// One instance at a time; the previous handler comes back when it goes.
class SessionEnd final : public QObject {
  Q_OBJECT

 public:
  explicit SessionEnd(Session& session, QObject* parent = nullptr);
  ~SessionEnd() override;

  bool installed() const { return notifier_ != nullptr; }

 signals:
  void ended();

 private:
  void noteEnd();
  void readSignal();

  Session& session_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace shell
