#include "cli/chartsettingsrow.h"

#include "common/stationstate.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"

namespace cli {

QString positionChartSettings(store::TDataModule1& dm, const QString& named, bool givenByName) {
  store::Dataset& settings = *dm.Tab_UstawWykres;
  if (!settings.active()) settings.open();
  if (givenByName) {
    if (settings.locate({QStringLiteral("Nazwa")}, {named})) return {};
    return QStringLiteral("Brak ustawienia wykresu \"%1\"").arg(named);
  }
  // The row the main program opens with; one that is gone leaves the
  // first, as it does there.
  StationState state;
  if (state.load(QString::fromLatin1(StationState::kFileName)) && !state.chartSettingsName.isEmpty())
    settings.locate({QStringLiteral("Nazwa")}, {state.chartSettingsName});
  return {};
}

}  // namespace cli
