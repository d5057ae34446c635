#include "link/twatekrs.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSet>

#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "common/tsan.h"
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

// The workers not yet destroyed, for the shutdown.
struct Workers {
  QMutex mutex;
  QSet<TWatekRs*> all;
};

Workers& workers() {
  static Workers w;
  return w;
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

void unregisterThreadCommand(int code) {
  Registry& r = registry();
  QMutexLocker lock(&r.mutex);
  r.commands.remove(code);
}

bool shutdownWorkers(int timeoutMs) {
  ControllerLink::instance().InterruptRequest = true;
  const QDeadlineTimer deadline(timeoutMs);
  QList<TWatekRs*> running;
  {
    Workers& w = workers();
    QMutexLocker lock(&w.mutex);
    running = w.all.values();
  }
  // The workers are destroyed on this thread (deleteLater), so none goes
  // away while we wait here.
  bool ended = true;
  for (TWatekRs* t : running) ended = t->wait(deadline) && ended;
  return ended;
}

TWatekRs::TWatekRs(bool createSuspended, QObject* notifyWindow, std::intptr_t parameter, int command, int port,
                   int address, int speed, int protocol)
    : notifyWindow_(notifyWindow),
      parameter_(parameter),
      controller_(ControllerLink::instance().Current),
      command_(command),
      port_(port),
      address_(address),
      speed_(speed),
      protocol_(protocol) {
  // The start of a command on the window's thread: a request from before is
  // the user's answer to something else. The transactions of the command no
  // longer clear it, so one made from here on is honoured.
  ControllerLink::instance().InterruptRequest = false;
  {
    Workers& w = workers();
    QMutexLocker lock(&w.mutex);
    w.all.insert(this);
  }
  // Queued to the creating thread: the notification arrives there, after
  // run() has ended, and the object goes away right after it.
  connect(this, &QThread::finished, this, &TWatekRs::terminated, Qt::QueuedConnection);
  if (!createSuspended) start(QThread::LowestPriority);
}

TWatekRs::~TWatekRs() {
  {
    Workers& w = workers();
    QMutexLocker lock(&w.mutex);
    w.all.remove(this);
  }
  // The terminate notification comes with QThread::finished, which the
  // thread emits before its own clean-up is done: a thread whose command has
  // ended is waited for, never interrupted (the request would stop the
  // command of the worker started next).
  if (commandEnded_.load() || wait(QDeadlineTimer(0))) {
    wait();
    tsan::acquire(this);
    return;
  }
  ControllerLink::instance().InterruptRequest = true;
  // Every wait of an exchange ends at once when interrupted; a worker still
  // running after this is stuck for good, and Qt's report of a thread
  // destroyed while running is better than a program that never ends.
  if (!wait(QDeadlineTimer(kEndWaitMs))) qCritical("TWatekRs: command %d did not end when interrupted", command_);
}

void TWatekRs::terminated() {
  tsan::acquire(this);
  if (onTerminate_) onTerminate_();
  deleteLater();
}

void TWatekRs::run() {
  // Whatever the command wrote is seen by the windows' thread once it is
  // told of the end (Qt's queued signal; see common/tsan.h).
  struct Ended {
    TWatekRs* self;
    ~Ended() {
      tsan::release(self);
      self->commandEnded_ = true;
    }
  } ended{this};
  ControllerLink& link = ControllerLink::instance();
  const ControllerLink::CommandScope scope;
  result_ = link.gate.enter();
  if (result_ != rc::Ok) {
    // Nothing of the link is touched: the transaction under way owns it.
    postMessage(notifyWindow_, msg::Completion, parameter_, result_);
    return;
  }
  struct Leave {
    TransactionGate& gate;
    ~Leave() { gate.leave(); }
  } leave{link.gate};
  link.protocol = protocol_;
  link.portNumber = port_;

  // Held for the whole command: a close or a new factory on the windows'
  // thread waits for its end.
  const PortSet::Lease port = link.ports.leasePrimary(port_);
  PortSet::Lease alternative;
  if (port && link.alternativeDriver) alternative = link.ports.leaseAlternative(port_);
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
  CommandContext ctx{controller_, port,      command_,   port_,         address_,
                     speed_,      protocol_, parameter_, notifyWindow_, result_};
  try {
    cmd.run(ctx);
  } catch (...) {
    if (cmd.failureBox.isEmpty()) return false;
    // Posted before the completion message, so the window meets the box first.
    Dialogs::show(Dialogs::Kind::Information, cmd.failureBox);
  }
  return true;
}

}  // namespace kwzlink
