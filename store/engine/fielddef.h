#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace store {

// The field kinds of the tables. The names follow the original table
// engine's kinds; each maps to one column type of the SQL engine.
enum class FieldKind {
  Alpha,      // text of at most `width` characters
  Short,      // 16-bit signed
  Long,       // 32-bit signed
  AutoInc,    // assigned by the table on insert, never reused
  Number,     // 64-bit floating point
  Logical,    // stored 0 / 1
  Timestamp,  // date and time, stored as "yyyy-mm-dd hh:nn:ss.zzz"
  Time,       // time of day, stored as "hh:nn:ss.zzz"
  Memo,       // unlimited text
};

struct FieldDef {
  QString name;
  FieldKind kind = FieldKind::Long;
  int width = 0;  // Alpha only
  bool required = false;

  bool isText() const { return kind == FieldKind::Alpha || kind == FieldKind::Memo; }
  bool isInteger() const { return kind == FieldKind::Short || kind == FieldKind::Long || kind == FieldKind::AutoInc; }
};

struct IndexDef {
  QString name;  // the name the program and its messages use
  QStringList fields;
  bool unique = false;
};

// A table as the program creates it: fields in order, the primary key (empty
// for a table without one) and the secondary indexes.
struct TableDef {
  QString name;
  QList<FieldDef> fields;
  QStringList primaryKey;
  QList<IndexDef> indexes;

  const FieldDef* field(const QString& fieldName) const;
  const IndexDef* index(const QString& indexName) const;
};

// The column type written in CREATE TABLE / ALTER TABLE for a field, and the
// field read back from a declared column type.
QString declaredType(const FieldDef& field);
std::optional<FieldDef> fieldFromDeclared(const QString& name, const QString& declared, bool autoIncrement);

// The engine keeps index names per database, the tables kept them per
// table ("ind_name" exists on two tables): the physical name carries the
// table's name, and the program's name is read back from it.
QString physicalIndexName(const QString& table, const QString& index);
QString logicalIndexName(const QString& physical);

// "name" with embedded quotes doubled: identifiers in SQL text come only
// from the program's own table definitions, never from user input.
QString quoted(const QString& identifier);

}  // namespace store
