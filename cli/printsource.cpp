/*
 * Checks the options of a one-process printout and moves the process and chart-settings datasets
 * to the rows those options select. Either dataset is opened first if it is closed.
 */
#include "cli/printsource.h"

#include <limits>

#include "cli/options.h"
#include "common/stationstate.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"

namespace cli {

std::optional<int> printedProcessOption(Options& opt, QString* error) {
  if (!opt.has(QStringLiteral("process"))) {
    *error = QStringLiteral("podaj --process LP");
    return std::nullopt;
  }
  // An empty --pdf value counts as missing. Both presence checks run before the number is parsed,
  // so a missing --pdf is reported even when --process is malformed.
  if (opt.value(QStringLiteral("pdf")).isEmpty()) {
    *error = QStringLiteral("podaj --pdf PLIK");
    return std::nullopt;
  }
  const auto lp = opt.number(QStringLiteral("process"), 1, std::numeric_limits<int>::max());
  if (!lp) *error = opt.error();
  return lp;
}

QString positionPrintSource(store::TDataModule1& dm, int lp, const Options& opt) {
  store::Dataset& process = *dm.Tab_procmain;
  if (!process.active()) process.open();
  if (!process.locate({QStringLiteral("Lp")}, {lp})) return QStringLiteral("Brak procesu nr %1").arg(lp);

  store::Dataset& settings = *dm.Tab_UstawWykres;
  if (!settings.active()) settings.open();
  if (opt.has(QStringLiteral("settings"))) {
    const QString named = opt.value(QStringLiteral("settings"));
    if (settings.locate({QStringLiteral("Nazwa")}, {named})) return {};
    return QStringLiteral("Brak ustawienia wykresu \"%1\"").arg(named);
  }
  // The row the main program opens with; one that is gone leaves the
  // first, as it does there.
  StationState state;
  // A missing or unreadable state file, an empty name, or a name no longer present all leave the
  // settings table where it is, and the function still returns no error.
  if (state.load(QString::fromLatin1(StationState::kFileName)) && !state.chartSettingsName.isEmpty())
    settings.locate({QStringLiteral("Nazwa")}, {state.chartSettingsName});
  return {};
}

}  // namespace cli
