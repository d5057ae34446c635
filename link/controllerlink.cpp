/*
 * Holds the single process-wide link state, built on the first call to instance(), and a
 * per-thread flag telling whether the calling thread is inside a worker's command. CommandScope
 * objects nest by saving the outer flag.
 */
#include "link/controllerlink.h"

#include "common/stationsettings.h"
#include "link/controllertypes.h"

namespace kwzlink {

ControllerLink& ControllerLink::instance() {
  static ControllerLink link;
  return link;
}

namespace {
thread_local bool t_inCommand = false;
}

ControllerLink::CommandScope::CommandScope() : outer_(t_inCommand) { t_inCommand = true; }

// Restoring instead of clearing keeps an enclosing scope marked after an inner one ends.
ControllerLink::CommandScope::~CommandScope() { t_inCommand = outer_; }

void ControllerLink::clearInterruptOutsideCommand() {
  if (!t_inCommand) InterruptRequest = false;
}

void ControllerLink::applyStationSettings(const StationSettings& settings) {
  alternativeDriver = settings.flag(StationSettings::AlternativePort);
  tdzThawingMode = settings.flag(StationSettings::TdzThawingMode);
  tdzSmokeLabel = settings.smokeLabelOrDefault();
  tdzStepNames = TdzStepNameList(settings.texts(StationSettings::TdzStepNames));
  ports.applyRs485Settings(settings.flag(StationSettings::Rs485Automat),
                           !settings.flag(StationSettings::NoPortTypeRecognition));
}

}  // namespace kwzlink
