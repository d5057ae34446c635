// kwz import: dump files imported for one controller, each in its own
// transaction, as the registration reading and verification windows do.
#include <QFileInfo>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "link/resultcode.h"
#include "store/download/controllerrecord.h"
#include "store/engine/storeerror.h"
#include "store/import/registrationimport.h"
#include "store/registration/dumpfile.h"
#include "store/module/toolaccess.h"

namespace {

int import(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data"), QStringLiteral("controller"), QStringLiteral("rule")},
                   {QStringLiteral("force")});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  if (!opt.has(QStringLiteral("controller"))) return cli::fail(QStringLiteral("podaj --controller ID"), 2);
  const auto id = opt.number(QStringLiteral("controller"), 1, std::numeric_limits<int>::max());
  if (!id) return cli::fail(opt.error(), 2);
  const QString ruleName = opt.value(QStringLiteral("rule"), QStringLiteral("last"));
  if (ruleName != QLatin1String("last") && ruleName != QLatin1String("stored"))
    return cli::fail(QStringLiteral("Opcja --rule: \"%1\" to ani last, ani stored").arg(ruleName), 2);
  const auto rule = ruleName == QLatin1String("last") ? registration::DuplicateRule::MatchByLastProcess
                                                      : registration::DuplicateRule::MatchByStoredProcesses;
  if (opt.positional().isEmpty()) return cli::fail(QStringLiteral("podaj pliki zrzutu do importu"), 2);
  // A dump file names its controller: samples imported for another one
  // would stand in its records for good.
  if (!opt.has(QStringLiteral("force"))) {
    for (const QString& file : opt.positional()) {
      const auto named = registration::controllerOfDumpFile(QFileInfo(file).fileName());
      if (named && *named != *id)
        return cli::fail(QStringLiteral("Plik %1 pochodzi ze sterownika %2, nie %3; nic nie zaimportowano "
                                        "(--force importuje mimo to)")
                             .arg(file)
                             .arg(*named)
                             .arg(*id),
                         2);
    }
  }

  QString error;
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  const auto record = store::readControllerRecord(dm->database(), *id);
  if (!record) return cli::fail(QStringLiteral("Nie ma sterownika o numerze %1").arg(*id));

  registration::ImportContext ctx;
  ctx.controller = *id;
  ctx.typeText = record->typeText;
  int status = 0;
  for (const QString& file : opt.positional()) {
    int result = 0;
    try {
      result = store::ImportDumpFile(*dm, nullptr, file, rule, ctx);
    } catch (const store::StoreError& e) {
      // Nothing of this file was stored. The files after it stay out too:
      // their newer samples stored first would keep this one's older samples
      // out for good when it is imported again.
      cli::err(QStringLiteral("%1: %2").arg(file, e.text()));
      cli::out(QStringLiteral("%1\t%2").arg(file).arg(kwzlink::rc::DownloadImage));
      return 1;
    }
    cli::out(QStringLiteral("%1\t%2").arg(file).arg(result));
    if (result != 0) status = 1;
  }
  return status;
}

}  // namespace

KWZ_VERB(QStringLiteral("import"), QStringLiteral("[--data KATALOG] --controller ID [--rule last|stored] [--force] PLIK..."),
         QStringLiteral("importuje pliki zrzutu rejestracji sterownika i wypisuje kod wyniku każdego"), import);
