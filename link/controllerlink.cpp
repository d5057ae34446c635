#include "link/controllerlink.h"

namespace kwzlink {

ControllerLink& ControllerLink::instance() {
  static ControllerLink link;
  return link;
}

}  // namespace kwzlink
