#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "common/datetime.h"

// One condition entry of the archiver settings: the number of the table it
// belongs to (its position in the table list) and the eight cells of a
// grid row. The rows that satisfy a table's conditions stay in the working
// database; the others go to the archive.
namespace archiver {

struct Condition {
  int table = 0;
  QString field;
  QString value;
  QString op;    // "<", ">", "=", "<=", ">=", "<>" or empty (no condition)
  QString join;  // "AND", "OR" or empty
  bool link = false;
  QString linkTable;
  QString linkField;

  bool operator==(const Condition&) const = default;
};

// The operators and joining words a condition may hold, in their list order.
const QStringList& operators();
const QStringList& joinWords();

// "%3.3d" + the eight cells each ended by ";". Nothing when the entry does
// not start with three digits.
std::optional<Condition> parseCondition(const QString& entry);
QString formatCondition(const Condition& c);

// The entries of one table, in their stored order (unreadable ones left out).
QList<Condition> conditionsOf(const QStringList& entries, int table);
// The entries with those of `table` replaced by `rows` (numbered `table`),
// the others kept in place.
QStringList replaceConditions(const QStringList& entries, int table, const QList<Condition>& rows);
// Tables removed from the table list: their entries go, and the entries of
// the tables after them are renumbered, so each entry keeps its table.
// `removed` holds positions in the list before the removal.
QStringList removeTables(const QStringList& entries, QList<int> removed);

// A table entry ("pro_main.db", a path, any letter case) as the table's name.
QString tableNameOf(const QString& entry);

// What a value cell means: the run's threshold date ("&DATA_PROGOWA>", the
// word optionally followed by "#" and text before ">"), empty (any other
// "&" word) or the text itself.
struct ConditionValue {
  bool threshold = false;
  QString text;
};
ConditionValue conditionValue(const QString& cell);

// The condition text as the original program put it into its statements:
// field + operator + value + " " + joining word, the threshold date as
// 'mm/dd/yyyy', the joining word of the last line dropped. Shown in the
// report; the statements themselves are built by buildFilter.
QString conditionText(const QList<Condition>& rows, DateTime threshold);

// A filter built from a table's conditions: column names checked against
// the table's columns and quoted, operators from their list, values and
// the threshold date bound. Empty `sql` when no row has an operator.
struct Filter {
  QString sql;
  QVariantList binds;
  QString error;  // set when a row names an unknown column or operator
  bool ok() const { return error.isEmpty(); }
  bool empty() const { return sql.isEmpty(); }
};
// `columns`: the table's column names as stored; `alias` prefixes the
// columns (empty: none). The threshold is bound as the store writes
// timestamps.
Filter buildFilter(const QList<Condition>& rows, const QStringList& columns, DateTime threshold,
                   const QString& alias = {});

// The stored spelling of `name` among `columns` (letter case ignored), or
// empty when the table has no such column.
QString columnNamed(const QStringList& columns, const QString& name);

}  // namespace archiver
