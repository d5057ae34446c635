// The administrators' import of dump files kept by earlier downloads.
#include <QApplication>
#include <QFileInfo>

#include "common/dialogs.h"
#include "controllers/reloadprocesstables.h"
#include "controllers/tfrm_procodczyt.h"
#include "link/controllerlink.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "store/download/controllerrecord.h"
#include "store/engine/storeerror.h"
#include "store/import/registrationimport.h"
#include "store/module/datamodule1.h"
#include "store/registration/dumpfile.h"

namespace controllers {

namespace {

const QString kBadFile = QStringLiteral("Niewłaściwy format pliku strumienia");
const QString kKeptForRetry = QStringLiteral("plik zostaje do ponownego dopisania.");

struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void TFrm_procOdczyt::importDumpFiles() {
  if (!shell::permissions::require(shell::permissions::isAdministrator(session_.level))) return;
  // CurrentController belongs to the download under way.
  if (busy_ || !session_.dataModule) return;
  const QStringList chosen = chooseFiles_ ? chooseFiles_(this, session_.startupDirectory) : QStringList{};
  if (chosen.isEmpty()) return;
  if (!Dialogs::current().askYesNo(
          QStringLiteral(" Potwierdź dopisanie danych z pliku %1").arg(QFileInfo(chosen.first()).fileName())))
    return;

  // In the order of their names, which begin with the time of the download:
  // a controller's older registrations go in before its newer ones.
  QStringList files = chosen;
  files.sort();
  QList<ImportResult> results;
  {
    const WaitCursor wait;
    // A file the store refused is stored again whole once the store takes
    // writes; the files after it wait for that retry, as a controller's
    // newer samples stored first would shut its older ones out for good.
    bool refused = false;
    for (const QString& file : files) {
      if (refused) {
        results.append(
            {false, QStringLiteral("Nie dopisano: zapis poprzedniego pliku się nie udał; ") + kKeptForRetry});
        continue;
      }
      results.append(importFile(file));
      refused = results.last().storeRefused;
    }
    reloadProcessTables(session_.dataModule);
  }

  if (results.size() == 1) {
    if (results.first().imported)
      Dialogs::current().information(results.first().text);
    else
      Dialogs::current().error(results.first().text);
    return;
  }
  int imported = 0;
  QStringList lines;
  for (int i = 0; i < results.size(); ++i) {
    if (results.at(i).imported) ++imported;
    lines.append(QStringLiteral("%1: %2").arg(QFileInfo(files.at(i)).fileName(), results.at(i).text));
  }
  const QString summary =
      QStringLiteral("Dopisano %1 z %2 plików.\n\n").arg(imported).arg(results.size()) + lines.join(QLatin1Char('\n'));
  if (imported == results.size())
    Dialogs::current().information(summary);
  else
    Dialogs::current().warning(summary);
}

TFrm_procOdczyt::ImportResult TFrm_procOdczyt::importFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  // Registrations stored under a controller the file does not name would
  // stand in another controller's records for good.
  const std::optional<int> id = registration::controllerOfDumpFile(name);
  if (!id)
    return {false, QStringLiteral("Nazwa pliku %1 nie zawiera numeru sterownika (między pierwszym a drugim znakiem "
                                  "\"_\"); pliku nie dopisano.")
                       .arg(name)};
  store::TDataModule1& module = *session_.dataModule;
  const auto record = store::readControllerRecord(module.database(), *id);
  if (!record)
    return {false, QStringLiteral("Nie ma sterownika o numerze %1; pliku %2 nie dopisano.").arg(*id).arg(name)};

  kwzlink::ControllerLink::instance().Current = *record;
  registration::ImportContext ctx;
  ctx.controller = *id;
  ctx.typeText = record->typeText;
  ctx.notify = this;
  int result = registration::kImportBadDumpFile;
  try {
    result = store::ImportDumpFile(module, this, path, registration::DuplicateRule::MatchByLastProcess, ctx);
  } catch (const store::StoreError& e) {
    // Rolled back whole: the file is good and goes in when imported again.
    return {false,
            QStringLiteral("Baza danych odmówiła zapisu: %1. Z pliku %2 nic nie dopisano; ").arg(e.text(), name) +
                kKeptForRetry,
            true};
  }
  if (result != 0) return {false, kBadFile};
  module.LogEvent(kImportEvent, 0, *id);
  return {true, QStringLiteral("Dopisano dane z pliku %1 (sterownik %2).").arg(name, record->name)};
}

}  // namespace controllers
