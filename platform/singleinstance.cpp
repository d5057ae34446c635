#include "platform/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace platform {

namespace {
QString socketPathFor(const QString& name) {
  if (name.contains(QLatin1Char('/'))) return name;
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return QDir(dir).filePath(name);
}
}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), path_(socketPathFor(name)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

SingleInstance::Role SingleInstance::start(int timeoutMs) {
  if (askRunningInstance(timeoutMs)) return Role::Second;
  if (listen()) return Role::First;
  // Two starts at the same moment: the other may have begun listening
  // between our attempts.
  if (askRunningInstance(timeoutMs)) return Role::Second;
  // Nobody answered, yet listening failed: a file a killed run left that
  // Qt could not put its socket over. (Usually it does: the socket is made
  // aside and renamed into place, which is why someone listening is always
  // asked first.)
  QLocalServer::removeServer(path_);
  if (listen()) return Role::First;
  return Role::Failed;
}

bool SingleInstance::askRunningInstance(int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(path_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  // The running instance may be busy (a modal box, a long transfer): the
  // request waits in its socket until its event loop reads it, so only the
  // write is waited for, never an answer.
  socket.write(kRaiseRequest);
  const bool written = socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  if (!written) error_ = socket.errorString();
  // Connected means someone listens: this start must end either way.
  return true;
}

bool SingleInstance::listen() {
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(path_)) {
    error_ = server->errorString();
    delete server;
    return false;
  }
  delete server_;
  server_ = server;
  error_.clear();
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
  return true;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto read = [this, socket] {
      if (!socket->canReadLine()) return;
      const QByteArray line = socket->readLine();
      if (line == kRaiseRequest) emit raiseRequested();
      socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    read();  // the request may have arrived with the connection
  }
}

}  // namespace platform
