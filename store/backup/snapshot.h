#pragma once

#include <QString>

namespace store::backup {

// Writes the database of `dataDir` into `targetFile` (which must not exist
// yet) as one consistent snapshot, through the engine itself: a copy of
// the file taken while another connection writes, or with committed pages
// still in the write-ahead log, could be torn or stale. The snapshot is
// read on a connection of its own, so it does not matter whether the data
// module's tables are open. False with the reason in *error.
bool snapshotDatabase(const QString& dataDir, const QString& targetFile, QString* error = nullptr);

}  // namespace store::backup
