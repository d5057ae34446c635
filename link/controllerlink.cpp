#include "link/controllerlink.h"

#include "common/stationsettings.h"

namespace kwzlink {

ControllerLink& ControllerLink::instance() {
  static ControllerLink link;
  return link;
}

void ControllerLink::applyStationSettings(const StationSettings& settings) {
  alternativeDriver = settings.flag(StationSettings::AlternativePort);
  tdzThawingMode = settings.flag(StationSettings::TdzThawingMode);
  ports.applyRs485Settings(settings.flag(StationSettings::Rs485Automat),
                           !settings.flag(StationSettings::NoPortTypeRecognition));
}

}  // namespace kwzlink
