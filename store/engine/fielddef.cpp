/*
 * Maps table definitions to SQL text and back. It looks up fields and indexes by name without
 * regard to letter case, gives each field kind its column type, reads a declared column type back
 * into a field, builds and splits the per-table index names, and quotes identifiers.
 * fieldFromDeclared yields AutoInc only through its autoIncrement flag, since the text
 * declaredType writes for AutoInc matches none of its cases.
 */
#include "store/engine/fielddef.h"

#include <QRegularExpression>

namespace store {

const FieldDef* TableDef::field(const QString& fieldName) const {
  // The first match wins, so of two names differing only in case the earlier is returned.
  for (const auto& f : fields)
    if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}

const IndexDef* TableDef::index(const QString& indexName) const {
  for (const auto& i : indexes)
    if (i.name.compare(indexName, Qt::CaseInsensitive) == 0) return &i;
  return nullptr;
}

QString declaredType(const FieldDef& field) {
  switch (field.kind) {
    case FieldKind::Alpha:
      return QStringLiteral("CHAR(%1)").arg(field.width);
    case FieldKind::Short:
      return QStringLiteral("SMALLINT");
    case FieldKind::Long:
      return QStringLiteral("INTEGER");
    case FieldKind::AutoInc:
      return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldKind::Number:
      return QStringLiteral("DOUBLE PRECISION");
    case FieldKind::Logical:
      return QStringLiteral("BOOLEAN");
    case FieldKind::Timestamp:
      return QStringLiteral("TIMESTAMP");
    case FieldKind::Time:
      return QStringLiteral("TIME");
    case FieldKind::Memo:
      return QStringLiteral("TEXT");
  }
  // Reached only for a kind value outside the enumerators.
  return {};
}

std::optional<FieldDef> fieldFromDeclared(const QString& name, const QString& declared, bool autoIncrement) {
  // Accepts CHAR, VARCHAR, CHARACTER and VARCHARACTER with a width, e.g. "varchar( 40 )" gives
  // Alpha of width 40.
  static const QRegularExpression charRe(QStringLiteral(R"(^\s*(?:VAR)?CHAR(?:ACTER)?\s*\(\s*(\d+)\s*\)\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
  FieldDef f;
  f.name = name;
  // Upper-cased and trimmed so " double precision" matches; an empty type reads as Memo, and any
  // unlisted type gives nullopt for the caller to handle.
  const QString t = declared.trimmed().toUpper();
  if (const auto m = charRe.match(t); m.hasMatch()) {
    f.kind = FieldKind::Alpha;
    f.width = m.captured(1).toInt();
  } else if (t == QLatin1String("SMALLINT")) {
    f.kind = FieldKind::Short;
  } else if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") || t == QLatin1String("BIGINT")) {
    // The flag applies to these three integer types only; SMALLINT stays Short whatever it says.
    f.kind = autoIncrement ? FieldKind::AutoInc : FieldKind::Long;
  } else if (t == QLatin1String("DOUBLE PRECISION") || t == QLatin1String("DOUBLE") || t == QLatin1String("FLOAT") ||
             t == QLatin1String("REAL") || t == QLatin1String("NUMERIC")) {
    f.kind = FieldKind::Number;
  } else if (t == QLatin1String("BOOLEAN")) {
    f.kind = FieldKind::Logical;
  } else if (t == QLatin1String("TIMESTAMP")) {
    f.kind = FieldKind::Timestamp;
  } else if (t == QLatin1String("TIME")) {
    f.kind = FieldKind::Time;
  } else if (t == QLatin1String("TEXT") || t.isEmpty()) {
    f.kind = FieldKind::Memo;
  } else {
    return std::nullopt;
  }
  return f;
}

QString physicalIndexName(const QString& table, const QString& index) { return table + QLatin1String("__") + index; }

QString logicalIndexName(const QString& physical) {
  // The last "__" is used, so a table name containing "__" still splits right: "a__b__ix" gives
  // "ix"; a name without "__" comes back unchanged.
  const int at = physical.lastIndexOf(QLatin1String("__"));
  return at < 0 ? physical : physical.mid(at + 2);
}

QString quoted(const QString& identifier) {
  // my"t becomes "my""t".
  return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

}  // namespace store
