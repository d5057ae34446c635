#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

// One running main program per user: the first instance listens on a local
// socket; a later start connects to it, asks it to raise its window and
// ends. A socket file left behind by a killed run answers nobody: it is
// removed and the new start listens in its place.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kName = "Brevald_KWZ_System";
  static constexpr const char* kRaiseRequest = "raise\n";

  // `name` is a socket path, or a plain name placed in the user's runtime
  // directory, so that another user's session on the same machine neither
  // blocks nor raises ours.
  explicit SingleInstance(const QString& name = QString::fromLatin1(kName), QObject* parent = nullptr);
  ~SingleInstance() override;

  enum class Role {
    First,   // listening: this is the running instance
    Second,  // another instance runs and was asked to come to the front
    Failed,  // neither: the socket could not be used (see error())
  };
  // Connects or listens; `timeoutMs` bounds each wait for the other side.
  Role start(int timeoutMs = 1000);

  const QString& socketPath() const { return path_; }
  const QString& error() const { return error_; }

 signals:
  // Another start asked the running instance to bring its window forward.
  void raiseRequested();

 private:
  bool askRunningInstance(int timeoutMs);
  bool listen();
  void accept();

  QString path_;
  QString error_;
  QLocalServer* server_ = nullptr;
};

}  // namespace platform
