/*
 * Turns TableDef descriptions into SQL and runs it. Two helpers build the CREATE TABLE and CREATE
 * INDEX text. The public functions run those statements inside transactions and call
 * structureChanged once the change is committed. Because the only ALTER TABLE used here adds
 * columns, restructureField changes an existing column by rebuilding its table.
 */
#include "store/schema/ddl.h"

namespace store::ddl {

namespace {

// The name is passed separately so the same definition can also create the rebuild's temporary
// table. A lone AutoInc key gets no PRIMARY KEY clause; any other key, such as prg_cykl's two
// fields, becomes a table constraint. AutoInc fields never get NOT NULL.
QString createStatement(const TableDef& def, const QString& name) {
  QStringList lines;
  const bool inlineKey = def.primaryKey.size() == 1 && def.field(def.primaryKey.first()) &&
                         def.field(def.primaryKey.first())->kind == FieldKind::AutoInc;
  for (const auto& f : def.fields) {
    QString line = quoted(f.name) + QLatin1Char(' ') + declaredType(f);
    if (f.required && f.kind != FieldKind::AutoInc) line += QStringLiteral(" NOT NULL");
    lines.append(line);
  }
  if (!def.primaryKey.isEmpty() && !inlineKey) {
    QStringList keys;
    for (const auto& k : def.primaryKey) keys.append(quoted(k));
    lines.append(QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1String(", "))));
  }
  return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(name), lines.join(QLatin1String(", ")));
}

// The index name comes from physicalIndexName for the given table. ifMissing adds IF NOT EXISTS,
// so addIndex can run again on a table that already has the index.
QString createIndexStatement(const IndexDef& idx, const QString& table, bool ifMissing = false) {
  QStringList cols;
  for (const auto& c : idx.fields) cols.append(quoted(c));
  return QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
      .arg(idx.unique ? QStringLiteral("UNIQUE ") : QString(), ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString(),
           quoted(physicalIndexName(table, idx.name)), quoted(table), cols.join(QLatin1String(", ")));
}

// These statements carry no IF NOT EXISTS, so they fail if an index of the same name still exists.
void createIndexes(Database& db, const TableDef& def, const QString& table) {
  for (const auto& idx : def.indexes) db.exec(createIndexStatement(idx, table));
}

}  // namespace

// The table statement comes first because every index statement names that table.
QStringList createStatements(const TableDef& def) {
  QStringList statements{createStatement(def, def.name)};
  for (const auto& idx : def.indexes) statements.append(createIndexStatement(idx, def.name));
  return statements;
}

// structureChanged is called only after the commit, so it runs only once the table and all its
// indexes exist.
void createTable(Database& db, const TableDef& def) {
  Transaction tx(db);
  for (const QString& statement : createStatements(def)) db.exec(statement);
  tx.commit();
  db.structureChanged();
}

void addIndex(Database& db, const QString& table, const IndexDef& index) {
  db.exec(createIndexStatement(index, table, true));
  db.structureChanged();
}

// The required flag is not applied here; each field is added with its declared type only.
void addFields(Database& db, const QString& table, const QList<FieldDef>& fields) {
  Transaction tx(db);
  for (const auto& f : fields)
    db.exec(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(quoted(table), quoted(f.name), declaredType(f)));
  tx.commit();
  db.structureChanged();
}

// The field is matched by name without regard to case. A field that was required stays required
// even if the new definition does not ask for it.
void restructureField(Database& db, const QString& table, const FieldDef& field) {
  TableDef def = db.physicalTable(table);
  bool found = false;
  for (auto& f : def.fields) {
    if (f.name.compare(field.name, Qt::CaseInsensitive) == 0) {
      const bool required = f.required;
      f = field;
      f.required = f.required || required;
      found = true;
    }
  }
  // A missing field is simply added at the end, with no rebuild.
  if (!found) {
    addFields(db, table, {field});
    return;
  }
  const QString name = def.name;
  const QString temp = name + QStringLiteral("__restructure");
  QStringList cols, sources;
  for (const auto& f : def.fields) {
    cols.append(quoted(f.name));
    // Alpha values are cut to the new width. For example, "ABCDEFGHIJ" copied into a width-8 field
    // becomes "ABCDEFGH".
    sources.append(f.kind == FieldKind::Alpha ? QStringLiteral("substr(%1, 1, %2)").arg(quoted(f.name)).arg(f.width)
                                              : quoted(f.name));
  }
  // The sequence is read before the rebuild because dropping the table removes its sqlite_sequence
  // row.
  const QVariant seq = db.tableExists(QStringLiteral("sqlite_sequence"))
                           ? db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {name})
                           : QVariant();
  Transaction tx(db);
  db.exec(createStatement(def, temp));
  db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
              .arg(quoted(temp), cols.join(QLatin1String(", ")), sources.join(QLatin1String(", ")), quoted(name)));
  db.exec(QStringLiteral("DROP TABLE %1").arg(quoted(name)));
  db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(temp), quoted(name)));
  // The indexes are created only after the drop: the old ones go with the old table, and the new
  // ones reuse their names on the renamed table.
  createIndexes(db, def, name);
  // Numbers handed out before stay handed out.
  if (seq.isValid() && !seq.isNull())
    db.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {seq, name});
  tx.commit();
  db.structureChanged();
}

}  // namespace store::ddl
