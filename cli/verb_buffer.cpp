// kwz buffer clear: a controller's registration buffer cleared (worker
// thread, command 122). What it holds that the PC has not taken yet is
// downloaded first, so a clearing never loses a registration.
#include <QFileInfo>

#include "cli/controllertarget.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "link/controllerlink.h"
#include "link/maintenance.h"
#include "link/twatekrs.h"

namespace {

using namespace kwzlink;

int clear(const QStringList& args) {
  cli::Options opt(args, cli::controllerValuedOptions(), cli::controllerFlags());
  int status = 0;
  auto target = cli::openControllerTarget(opt, &status);
  if (!target) return status;

  ResultCode result = cli::runWorkerCommand(target->record, command::CurrentState, 0);
  if (result == rc::Ok && RegistrationsWaiting(ControllerLink::instance().CurrentState)) {
    cli::out(QStringLiteral("W buforze są rejestracje jeszcze nie odczytane: najpierw odczyt"));
    const cli::DownloadRun run = cli::runDownload(*target);
    if (!run.dumpFile.isEmpty()) cli::out(QFileInfo(run.dumpFile).fileName());
    result = run.result;
  }
  if (result == rc::Ok)
    result = cli::runWorkerCommand(target->record, command::IdentifyAndClearBuffer, command::IdentifyAndClearBuffer);
  cli::out(cli::resultLine(result));
  return result == rc::Ok ? 0 : 1;
}

}  // namespace

KWZ_VERB(QStringLiteral("buffer clear"),
         QStringLiteral("[--data KATALOG] --controller ID [--device ŚCIEŻKA] [--trace]"),
         QStringLiteral("kasuje bufor rejestracji sterownika (nieodczytane rejestracje najpierw odczytuje)"), clear);
