#pragma once

#include <QStringList>

#include "store/engine/fielddef.h"

namespace store {
class Database;
}

// What the table utility knows of a table's intended shape: the program's
// own definition where the table is one of its tables, the file's where not.
namespace store::tableutil {

// The automatic key of a table, or nullptr.
const FieldDef* autoIncrementField(const TableDef& def);
// Bytes a field takes at most in a record (texts at their width).
int storedWidth(const FieldDef& field);

// The table as a rebuild creates it: the fields as they are in the file
// (a column added by an upgrade stays), the key and indexes the program
// gives the table, and the file's other indexes.
TableDef rebuiltDefinition(const TableDef& physical);
// Keys and indexes the program gives the table that the file lacks or has
// in another form, in Polish.
QStringList structureProblems(const TableDef& physical);

// Raises the table's counter to at least `value` (the sequence row is made
// when the table has none yet). Runs inside the caller's transaction.
void setCounterAtLeast(Database& db, const QString& table, qint64 value);

}  // namespace store::tableutil
