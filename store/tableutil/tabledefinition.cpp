/*
 * Compares a table as found in the database file with the program's own definition of it, matched
 * by name without letter case. rebuiltDefinition and structureProblems both keep only the keys and
 * indexes whose fields the file's table carries, so the shape a rebuild creates is the shape the
 * check then expects. autoIncrementField and storedWidth read one definition alone.
 * setCounterAtLeast writes the sqlite_sequence row and is run inside the caller's transaction.
 */
#include "store/tableutil/tabledefinition.h"

#include "store/engine/database.h"
#include "store/schema/tables.h"

namespace store::tableutil {

namespace {

// The first program table whose name matches without letter case. nullptr for a table the program
// does not know, and then both callers keep the file's own shape.
const TableDef* programDefinition(const QString& table) {
  for (const auto& spec : schema::allTables())
    if (spec.def.name.compare(table, Qt::CaseInsensitive) == 0) return &spec.def;
  return nullptr;
}

// Letter case is dropped so that field lists compare alike, but order still counts: ("A", "B") and
// ("b", "a") differ.
QStringList lowered(const QStringList& names) {
  QStringList out;
  for (const QString& n : names) out.append(n.toLower());
  return out;
}

// The file's table has every one of `fields`.
bool carries(const TableDef& physical, const QStringList& fields) {
  // An empty list is carried, so a program table without a primary key passes the check below and
  // its empty key is copied.
  for (const QString& f : fields)
    if (!physical.field(f)) return false;
  return true;
}

const IndexDef* sameIndex(const TableDef& def, const IndexDef& wanted) {
  for (const auto& idx : def.indexes)
    if (idx.name.compare(wanted.name, Qt::CaseInsensitive) == 0) return &idx;
  return nullptr;
}

}  // namespace

const FieldDef* autoIncrementField(const TableDef& def) {
  for (const auto& f : def.fields)
    if (f.kind == FieldKind::AutoInc) return &f;
  return nullptr;
}

// Summed over the fields by properties(): an Alpha of width 30, a Long and a Logical make 30 + 4 +
// 1 = 35 bytes.
int storedWidth(const FieldDef& field) {
  switch (field.kind) {
    case FieldKind::Alpha:
      return field.width;
    case FieldKind::Short:
      return 2;
    case FieldKind::Long:
    case FieldKind::AutoInc:
    case FieldKind::Time:
      return 4;
    case FieldKind::Number:
    case FieldKind::Timestamp:
      return 8;
    case FieldKind::Logical:
      return 1;
    case FieldKind::Memo:
      return 10;  // the part kept in the record; the text lies elsewhere
  }
  // Reached only by a value outside the listed kinds, which counts as 0 bytes.
  return 0;
}

TableDef rebuiltDefinition(const TableDef& physical) {
  const TableDef* program = programDefinition(physical.name);
  if (!program) return physical;
  TableDef def = physical;
  // Only what the file's fields can carry: a key over a field the file
  // lacks would refuse every row.
  const auto carried = [&physical](const QStringList& fields) { return carries(physical, fields); };
  // A field becomes AutoInc only when the program's key is taken; the other fields keep the kind
  // they have in the file.
  if (carried(program->primaryKey)) {
    def.primaryKey = program->primaryKey;
    for (auto& f : def.fields) {
      const FieldDef* wanted = program->field(f.name);
      if (wanted && wanted->kind == FieldKind::AutoInc) f.kind = FieldKind::AutoInc;
    }
  }
  // An index of the same name is overwritten by the program's; otherwise it is appended. The
  // file's other indexes stay.
  for (const auto& idx : program->indexes) {
    if (!carried(idx.fields)) continue;
    bool replaced = false;
    for (auto& have : def.indexes) {
      if (have.name.compare(idx.name, Qt::CaseInsensitive) == 0) {
        have = idx;
        replaced = true;
      }
    }
    if (!replaced) def.indexes.append(idx);
  }
  return def;
}

QStringList structureProblems(const TableDef& physical) {
  QStringList problems;
  const TableDef* program = programDefinition(physical.name);
  if (!program) return problems;
  // What a rebuild could not make (a key over a field the file lacks) is
  // not counted: the table would be found damaged after every rebuild.
  const auto carried = [&physical](const QStringList& fields) { return carries(physical, fields); };
  // Compared field by field in order, without letter case.
  if (carried(program->primaryKey) && lowered(program->primaryKey) != lowered(physical.primaryKey))
    problems.append(QStringLiteral("Klucz główny tabeli %1 nie jest taki, jak być powinien (%2)")
                        .arg(physical.name, program->primaryKey.join(QLatin1String(", "))));
  for (const auto& idx : program->indexes) {
    if (!carried(idx.fields)) continue;
    const IndexDef* have = sameIndex(physical, idx);
    if (!have)
      problems.append(QStringLiteral("Brak indeksu %1 (%2)").arg(idx.name, idx.fields.join(QLatin1String(", "))));
    else if (have->unique != idx.unique || lowered(have->fields) != lowered(idx.fields))
      problems.append(QStringLiteral("Indeks %1 nie jest taki, jak być powinien").arg(idx.name));
  }
  return problems;
}

void setCounterAtLeast(Database& db, const QString& table, qint64 value) {
  // Only ever raises the counter. With seq 10 and value 7 nothing changes; with no row for the
  // table, the insert below makes one with 7.
  db.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ? AND seq < ?"), {value, table, value});
  db.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? "
                         "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?)"),
          {table, value, table});
}

}  // namespace store::tableutil
