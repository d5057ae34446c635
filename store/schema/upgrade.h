#pragma once

#include <QString>

#include "store/engine/database.h"

// Bringing a database of an older shape up to the current one, in place.
// Every step looks at the table as it is and does nothing when it is
// already current, so a second start changes nothing.
namespace store::upgrade {

struct Options {
  int idMode = 0;  // the station's product-identifier mode (0, 1, 2)
};

// The mask a new process gets in each identifier mode; mode 2 takes the
// user's mask.
QString maskOfMode(int idMode, const QString& userMask);

// Runs the upgrade steps in their order. Each step shows its own message
// when it fails and the start goes on; the steps that add `Bits` and
// `Temp_Smoke` pass their failure on to the caller.
void run(Database& db, const Options& options);

// Creates the table when the database lacks it; "Nie mogę utworzyć %s" and
// a StoreError when that fails. True when it was created.
bool createIfMissing(Database& db, const QString& table);
// The four program tables, in order, stopping at the first that exists.
void createProgramChain(Database& db);

// The fields of a table as it is now (0 when it is missing).
int fieldCount(Database& db, const QString& table);

}  // namespace store::upgrade
