#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "common/datetime.h"

// Dump files: the raw registration image of one download, named by the time
// and the controller ("2004-03-17 142506_3_.log"), 32 768 bytes, no header.
namespace registration {

QString dumpFileName(DateTime when, int controller);
// The controller number between the first "_" and the next one.
std::optional<int> controllerOfDumpFile(const QString& fileName);
// The time in the name's part before the first "_", read by position:
// "yyyy-mm-dd hhnn" and the seconds after it when the part is long enough
// (older stations wrote names without them). Nothing when the part is too
// short, a field is not all digits, or the date or time does not exist.
std::optional<DateTime> timeOfDumpFile(const QString& fileName);

}  // namespace registration
