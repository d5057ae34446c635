#pragma once

#include <QHash>
#include <QString>

#include "link/twatekrs.h"

// Commands 104 and 105 (setup read and sent, parameter: a SetupTransfer),
// 115 (the clock, parameter: a ClockBlock) and 122 (the registration buffer
// cleared, parameter: any number, returned in the completion). Every one
// identifies the controller first. An unexpected failure inside any of them
// shows its "Thread: n" box and completes all the same, so no window that
// waits for the completion stays busy.
namespace kwzlink {

void registerMaintenanceCommands(QHash<int, ThreadCommand>& commands);

// Whether the identified type text is the one the controller's record
// keeps (either spelling, "TYP: pvx372" or "typ: pvx372"; a record's field
// may have cut a long text short). An empty record matches nothing.
bool SameControllerType(const QString& identified, const QString& stored);

}  // namespace kwzlink
