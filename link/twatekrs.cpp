#include "link/twatekrs.h"

#include <QHash>
#include <QMutex>

#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/controllerlink.h"
#include "link/exchanges.h"
#include "link/threadcommands.h"

namespace kwzlink {

namespace {

struct Registry {
  Registry() { registerBuiltInCommands(commands); }
  QMutex mutex;
  QHash<int, ThreadCommand> commands;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void registerThreadCommand(int code, ThreadCommand command) {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  r.commands.insert(code, std::move(command));
}

bool hasThreadCommand(int code) {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  return r.commands.contains(code);
}

TWatekRs::TWatekRs(bool createSuspended, QObject* notifyWindow, std::intptr_t parameter, int command, int port,
                   int address, int speed, int protocol)
    : notifyWindow_(notifyWindow),
      parameter_(parameter),
      command_(command),
      port_(port),
      address_(address),
      speed_(speed),
      protocol_(protocol) {
  // Queued to the creating thread: the notification arrives there, after
  // run() has ended, and the object goes away right after it.
  connect(this, &QThread::finished, this, &TWatekRs::terminated, Qt::QueuedConnection);
  if (!createSuspended) start(QThread::LowestPriority);
}

TWatekRs::~TWatekRs() { wait(); }

void TWatekRs::terminated() {
  if (onTerminate_) onTerminate_();
  deleteLater();
}

void TWatekRs::run() {
  ControllerLink& link = ControllerLink::instance();
  result_ = rc::Ok;
  link.protocol = protocol_;
  link.portNumber = port_;

  platform::SerialPort* port = link.ports.primary(port_);
  bool skip = false;
  bool complete = true;
  if (!port) {
    result_ = rc::PortMissing;
    skip = true;
  } else if (!link.alternativeDriver && !port->isOpen()) {
    result_ = resultOfPortError(port->open());
    skip = result_ != rc::Ok;  // a port that did not open skips the command
  }
  if (!skip) complete = runCommand(*port);
  if (!complete) return;
  // The record first, then the message: whoever reacts to 1124 sees the result.
  link.CurrentState.result = result_;
  postMessage(notifyWindow_, msg::Completion, parameter_, result_);
}

bool TWatekRs::runCommand(platform::SerialPort& port) {
  ThreadCommand cmd;
  {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.commands.constFind(command_);
    if (it == r.commands.cend()) {
      result_ = rc::NothingExchanged;
      return true;
    }
    cmd = *it;
  }
  CommandContext ctx{port, command_, port_, address_, speed_, protocol_, parameter_, notifyWindow_, result_};
  try {
    cmd.run(ctx);
  } catch (...) {
    if (cmd.failureBox.isEmpty()) return false;
    Dialogs::current().information(cmd.failureBox);
  }
  return true;
}

}  // namespace kwzlink
