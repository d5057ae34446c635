#pragma once

#include <QList>

#include "store/engine/database.h"
#include "store/engine/fielddef.h"

// Structure changes: the only place where tables are created or altered.
namespace store::ddl {

// CREATE TABLE with its key, then its secondary indexes, as one unit.
void createTable(Database& db, const TableDef& def);
// The statements createTable runs, for a caller that must run them inside
// a transaction of its own (the table rebuild).
QStringList createStatements(const TableDef& def);
// Adds a secondary index unless the table has it already.
void addIndex(Database& db, const QString& table, const IndexDef& index);
// Adds the fields at the end of the table, all or none.
void addFields(Database& db, const QString& table, const QList<FieldDef>& fields);
// Gives an existing field a new definition (or adds it when missing),
// keeping every row; alpha values longer than a new width are cut.
void restructureField(Database& db, const QString& table, const FieldDef& field);

}  // namespace store::ddl
