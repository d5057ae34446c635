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

}  // namespace registration
