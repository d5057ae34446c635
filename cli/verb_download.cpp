// kwz download: one controller's registrations read over its port (as its
// record says, the port resolved through wkwz.ini) and imported, the way the
// reading window does it (worker thread, command 120).
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <memory>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "link/controllerlink.h"
#include "link/twatekrs.h"
#include "platform/tracedport.h"
#include "store/download/controllerrecord.h"
#include "store/download/downloadcommands.h"
#include "store/download/tableimporter.h"
#include "store/module/toolaccess.h"

namespace {

using namespace kwzlink;

int download(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data"), QStringLiteral("controller"), QStringLiteral("device")},
                   {QStringLiteral("trace")});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  if (!opt.has(QStringLiteral("controller"))) return cli::fail(QStringLiteral("podaj --controller ID"), 2);
  const auto id = opt.number(QStringLiteral("controller"), 1, std::numeric_limits<int>::max());
  if (!id) return cli::fail(opt.error(), 2);

  QString error;
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  const auto record = store::readControllerRecord(dm->database(), *id);
  if (!record) return cli::fail(QStringLiteral("Nie ma sterownika o numerze %1").arg(*id));

  ControllerLink& link = ControllerLink::instance();
  link.applyStationSettings(dm->settings());
  if (opt.has(QStringLiteral("device"))) {
    // Service work on a line that wkwz.ini does not name.
    link.ports.setFactory(singleDevicePortFactory(opt.value(QStringLiteral("device"))));
    link.ports.applyRs485Settings(false, true);
  }
  platform::enableSerialTrace(opt.has(QStringLiteral("trace")));
  link.Current = *record;
  link.identityCache.clear();

  // The commands stay registered process-wide while this verb's importer
  // and data module are its own: what the command reports goes to state it
  // shares, and the registrations are taken back before those go.
  struct Reported {
    QMutex mutex;
    store::DownloadOutcome outcome;
  };
  const auto reported = std::make_shared<Reported>();
  store::DownloadServices services;
  services.importer = std::make_shared<store::TableImporter>(*dm);
  services.dumpDirectory = QDir::currentPath();
  services.onOutcome = [reported](const store::DownloadOutcome& o) {
    QMutexLocker lock(&reported->mutex);
    reported->outcome = o;
  };
  store::registerDownloadCommands(std::move(services));
  const auto unregister = qScopeGuard([] { store::unregisterDownloadCommands(); });

  QEventLoop loop;
  auto* thread = new TWatekRs(true, nullptr, command::IdentifyAndDownload, command::IdentifyAndDownload, record->port,
                              record->address, record->speed, record->protocol);
  thread->setOnTerminate([&loop] { loop.quit(); });
  thread->start(QThread::LowestPriority);
  loop.exec();

  const ResultCode result = link.CurrentState.result;
  {
    QMutexLocker lock(&reported->mutex);
    if (!reported->outcome.dumpFile.isEmpty()) cli::out(QFileInfo(reported->outcome.dumpFile).fileName());
  }
  cli::out(QStringLiteral("%1 %2").arg(result).arg(ResultText(result)).trimmed());
  return result == rc::Ok ? 0 : 1;
}

}  // namespace

KWZ_VERB(QStringLiteral("download"), QStringLiteral("[--data KATALOG] --controller ID [--device ŚCIEŻKA] [--trace]"),
         QStringLiteral("odczytuje rejestracje sterownika, zapisuje plik zrzutu i importuje go"), download);
