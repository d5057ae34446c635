// kwz download: one controller's registrations read over its port (as its
// record says, the port resolved through wkwz.ini) and imported, the way the
// reading window does it (worker thread, command 120).
#include <QFileInfo>

#include "cli/controllertarget.h"
#include "cli/output.h"
#include "cli/verbs.h"

namespace {

int download(const QStringList& args) {
  cli::Options opt(args, cli::controllerValuedOptions(), cli::controllerFlags());
  int status = 0;
  auto target = cli::openControllerTarget(opt, &status);
  if (!target) return status;
  const cli::DownloadRun run = cli::runDownload(*target);
  if (!run.dumpFile.isEmpty()) cli::out(QFileInfo(run.dumpFile).fileName());
  cli::out(cli::resultLine(run.result));
  return run.result == kwzlink::rc::Ok ? 0 : 1;
}

}  // namespace

KWZ_VERB(QStringLiteral("download"), QStringLiteral("[--data KATALOG] --controller ID [--device ŚCIEŻKA] [--trace]"),
         QStringLiteral("odczytuje rejestracje sterownika, zapisuje plik zrzutu i importuje go"), download);
