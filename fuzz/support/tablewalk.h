#pragma once

#include <QString>

#include "store/external/externalproductbase.h"

// Reads a table file every way the program does: through the format's
// reader, every field of every record (up to a bound), and through the
// product base with its first two fields as identifier and name, in either
// coding.
namespace fuzzing {

void walkTable(const QString& path, ExternalCoding coding);

}  // namespace fuzzing
