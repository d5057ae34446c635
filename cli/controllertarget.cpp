/*
 * Sets up and runs work against one stored controller for the command-line verbs.
 * openControllerTarget parses the shared options, opens the data module, reads the controller's
 * record and configures the process-wide ControllerLink, so it comes before runWorkerCommand or
 * runDownload. runWorkerCommand hands a command to a TWatekRs worker, waits in a local event loop
 * until the worker's terminate callback quits it, and then reads the result from ControllerLink's
 * CurrentState. runDownload wraps such a run with the download commands registered for the
 * duration of the call.
 */
#include "cli/controllertarget.h"

#include <QDir>
#include <QEventLoop>
#include <QMutex>
#include <QScopeGuard>
#include <limits>

#include "cli/output.h"
#include "link/controllerlink.h"
#include "link/twatekrs.h"
#include "platform/tracedport.h"
#include "store/download/controllerrecord.h"
#include "store/download/downloadcommands.h"
#include "store/download/tableimporter.h"
#include "store/module/toolaccess.h"

namespace cli {

using namespace kwzlink;

QStringList controllerValuedOptions() {
  return {QStringLiteral("data"), QStringLiteral("controller"), QStringLiteral("device")};
}

QStringList controllerFlags() { return {QStringLiteral("trace")}; }

std::optional<ControllerTarget> openControllerTarget(Options& opt, int* status) {
  // Prints the message through fail and stores the exit status: 2 for an option problem, 1 for a
  // store or controller record that cannot be found.
  const auto refuse = [status](const QString& message, int exitStatus) {
    *status = fail(message, exitStatus);
    return std::nullopt;
  };
  if (!opt.ok()) return refuse(opt.error(), 2);
  if (!opt.has(QStringLiteral("controller"))) return refuse(QStringLiteral("podaj --controller ID"), 2);
  // The lower bound of 1 rejects 0 and negative numbers; a value that is not a number or is out of
  // range leaves its reason in opt.error().
  const auto id = opt.number(QStringLiteral("controller"), 1, std::numeric_limits<int>::max());
  if (!id) return refuse(opt.error(), 2);

  QString error;
  ControllerTarget t;
  t.dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!t.dm) return refuse(error, 1);
  const auto record = store::readControllerRecord(t.dm->database(), *id);
  if (!record) return refuse(QStringLiteral("Nie ma sterownika o numerze %1").arg(*id), 1);
  t.record = *record;

  ControllerLink& link = ControllerLink::instance();
  link.applyStationSettings(t.dm->settings());
  if (opt.has(QStringLiteral("device"))) {
    // Service work on a line that wkwz.ini does not name.
    link.ports.setFactory(singleDevicePortFactory(opt.value(QStringLiteral("device"))));
    link.ports.applyRs485Settings(false, true);
  }
  platform::enableSerialTrace(opt.has(QStringLiteral("trace")));
  link.Current = t.record;
  link.identityCache.clear();
  *status = 0;
  return t;
}

ResultCode runWorkerCommand(const CurrentController& c, int command, std::intptr_t parameter) {
  ControllerLink::instance().Current = c;
  QEventLoop loop;
  auto* thread = new TWatekRs(true, nullptr, parameter, command, c.port, c.address, c.speed, c.protocol);
  thread->setOnTerminate([&loop] { loop.quit(); });
  thread->start(QThread::LowestPriority);
  // Blocks until the worker's terminate callback calls quit on this loop.
  loop.exec();
  // The worker leaves every command's result in the shared record.
  return ControllerLink::instance().CurrentState.result;
}

// trimmed drops the trailing space when ResultText is empty, so such a result prints as the bare
// code.
QString resultLine(ResultCode result) { return QStringLiteral("%1 %2").arg(result).arg(ResultText(result)).trimmed(); }

DownloadRun runDownload(ControllerTarget& target) {
  // The commands stay registered process-wide while this run's importer and
  // data module are its own: what the command reports goes to state it
  // shares, and the registrations are taken back before those go.
  struct Reported {
    QMutex mutex;
    store::DownloadOutcome outcome;
  };
  // Held by shared_ptr so the onOutcome lambda, copied into the registered services, keeps the
  // record alive; the mutex covers a write from the worker while this thread reads.
  const auto reported = std::make_shared<Reported>();
  store::DownloadServices services;
  services.importer = std::make_shared<store::TableImporter>(*target.dm);
  services.dumpDirectory = QDir::currentPath();
  services.onOutcome = [reported](const store::DownloadOutcome& o) {
    QMutexLocker lock(&reported->mutex);
    reported->outcome = o;
  };
  store::registerDownloadCommands(std::move(services));
  // Unregisters on every way out of this function, including an exception from the worker run.
  const auto unregister = qScopeGuard([] { store::unregisterDownloadCommands(); });
  DownloadRun run;
  run.result = runWorkerCommand(target.record, command::IdentifyAndDownload, command::IdentifyAndDownload);
  QMutexLocker lock(&reported->mutex);
  run.dumpFile = reported->outcome.dumpFile;
  return run;
}

}  // namespace cli
