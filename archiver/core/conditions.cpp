/*
 * Reads, writes, filters and renumbers the archiver's condition entries, each a three-digit table
 * number followed by semicolon-ended cells, and turns one table's conditions into report text or a
 * bound SQL filter. parseCondition and formatCondition convert between the stored entry and a
 * Condition. conditionsOf, replaceConditions and removeTables work on the whole entry list through
 * those two. conditionValue decides whether a value cell means the run's threshold date.
 * conditionText and buildFilter both use it, after active() has dropped the rows that have no
 * operator.
 */
#include "archiver/core/conditions.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "store/engine/sqlvalue.h"

namespace archiver {

const QStringList& operators() {
  static const QStringList list{QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("="),
                                QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>")};
  return list;
}

const QStringList& joinWords() {
  static const QStringList list{QStringLiteral("AND"), QStringLiteral("OR")};
  return list;
}

std::optional<Condition> parseCondition(const QString& entry) {
  // An entry is readable only if it has at least three characters and the first three are ASCII
  // digits. Callers skip unreadable entries (conditionsOf) or drop them (removeTables).
  if (entry.size() < 3) return std::nullopt;
  for (int i = 0; i < 3; ++i)
    if (entry[i].unicode() < '0' || entry[i].unicode() > '9') return std::nullopt;
  Condition c;
  c.table = entry.left(3).toInt();
  // The lambda returns an empty cell for every index past the split, so "001Data;" gives field
  // "Data" and all other cells empty. The empty piece after the final ';' of a formatted entry is
  // never read.
  const QStringList cells = entry.mid(3).split(QLatin1Char(';'));
  auto cell = [&cells](int i) { return i < cells.size() ? cells[i].trimmed() : QString(); };
  c.field = cell(0);
  c.value = cell(1);
  c.op = cell(2);
  // The join word is uppercased so that "and" matches joinWords(). link is true only for a "T"
  // cell, in either letter case.
  c.join = cell(3).toUpper();
  c.link = cell(4).compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
  c.linkTable = cell(5);
  c.linkField = cell(6);
  return c;
}

QString formatCondition(const Condition& c) {
  // A cell cannot hold its own separator.
  auto cell = [](const QString& s) {
    QString t = s;
    t.remove(QLatin1Char(';'));
    return t + QLatin1Char(';');
  };
  // The table number is clamped to 0-999 and zero-padded, so 7 becomes "007". Seven cells follow,
  // then one more ';'. parseCondition reads only cells 0-6 back.
  return QStringLiteral("%1").arg(std::clamp(c.table, 0, 999), 3, 10, QLatin1Char('0')) + cell(c.field) +
         cell(c.value) + cell(c.op) + cell(c.join) + cell(c.link ? QStringLiteral("T") : QString()) +
         cell(c.linkTable) + cell(c.linkField) + QLatin1Char(';');
}

QList<Condition> conditionsOf(const QStringList& entries, int table) {
  QList<Condition> out;
  for (const QString& e : entries)
    if (const auto c = parseCondition(e); c && c->table == table) out.append(*c);
  return out;
}

// Entries of other tables, and unreadable ones, keep their places. The new rows go at the end,
// each stamped with `table` whatever number it held before.
QStringList replaceConditions(const QStringList& entries, int table, const QList<Condition>& rows) {
  QStringList out;
  for (const QString& e : entries) {
    const auto c = parseCondition(e);
    if (!c || c->table != table) out.append(e);
  }
  for (Condition c : rows) {
    c.table = table;
    out.append(formatCondition(c));
  }
  return out;
}

// Example: removed {3,1} is sorted to {1,3}. Entries of tables 1 and 3 go; table 2 becomes 1;
// table 4 becomes 2. Unreadable entries are dropped here, unlike in replaceConditions.
QStringList removeTables(const QStringList& entries, QList<int> removed) {
  std::sort(removed.begin(), removed.end());
  QStringList out;
  for (const QString& e : entries) {
    auto c = parseCondition(e);
    if (!c) continue;
    if (removed.contains(c->table)) continue;
    // lower_bound counts only the removed positions below the entry's table, because an equal
    // position was already skipped by the contains check.
    const auto below = std::lower_bound(removed.begin(), removed.end(), c->table) - removed.begin();
    c->table -= static_cast<int>(below);
    out.append(formatCondition(*c));
  }
  return out;
}

QString tableNameOf(const QString& entry) {
  // Backslashes become slashes so QFileInfo takes the last path part on any platform:
  // "C:\\baza\\PRO_MAIN.DB" gives "PRO_MAIN", since ".db" is cut in any letter case.
  QString name = QFileInfo(QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName().trimmed();
  if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) name.chop(3);
  return name;
}

ConditionValue conditionValue(const QString& cell) {
  // A cell without '&' is used as plain text. With '&', only a match of the threshold pattern
  // anywhere in the cell counts; any other '&' word gives an empty value.
  const qsizetype amp = cell.indexOf(QLatin1Char('&'));
  if (amp < 0) return {false, cell};
  static const QRegularExpression threshold(QStringLiteral("&DATA_PROGOWA(#[^>]*)?>"));
  if (threshold.match(cell).hasMatch()) return {true, {}};
  return {false, {}};
}

namespace {

// Month, day and year, zero-padded and quoted: month 3, day 5 give '03/05/' followed by the
// four-digit year.
QString thresholdText(DateTime threshold) {
  return QStringLiteral("'%1/%2/%3'")
      .arg(threshold.month(), 2, 10, QLatin1Char('0'))
      .arg(threshold.day(), 2, 10, QLatin1Char('0'))
      .arg(threshold.year(), 4, 10, QLatin1Char('0'));
}

// A row with an empty operator counts as no condition. Both outputs skip it, together with its
// join word.
QList<Condition> active(const QList<Condition>& rows) {
  QList<Condition> out;
  for (const Condition& c : rows)
    if (!c.op.isEmpty()) out.append(c);
  return out;
}

}  // namespace

QString conditionText(const QList<Condition>& rows, DateTime threshold) {
  const QList<Condition> lines = active(rows);
  QString text;
  for (int i = 0; i < lines.size(); ++i) {
    const ConditionValue v = conditionValue(lines[i].value);
    // Each line's join word goes between it and the next line, so the last line's join is never
    // used. Values are put in unquoted; this text only feeds the report.
    text += lines[i].field + lines[i].op + (v.threshold ? thresholdText(threshold) : v.text);
    if (i + 1 < lines.size()) text += QLatin1Char(' ') + lines[i].join + QLatin1Char(' ');
  }
  return text;
}

QString columnNamed(const QStringList& columns, const QString& name) {
  for (const QString& c : columns)
    if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
  return {};
}

// Each active row becomes alias."Column" op ?, with its value bound. Rows are joined by their join
// words and the whole is wrapped in parentheses. Example: Status = 1 AND, then Data <
// &DATA_PROGOWA>, with alias "t", gives (t."Status" = ? AND t."Data" < ?), binding "1" and the
// threshold's timestamp text. The first bad row stops the build, and sql stays empty on every
// error.
Filter buildFilter(const QList<Condition>& rows, const QStringList& columns, DateTime threshold, const QString& alias) {
  Filter f;
  const QList<Condition> lines = active(rows);
  QString sql;
  for (int i = 0; i < lines.size(); ++i) {
    const Condition& c = lines[i];
    // The field is matched to the table's stored column name, ignoring case, so only existing
    // column names are spliced into the statement.
    const QString column = columnNamed(columns, c.field);
    if (column.isEmpty()) {
      f.error = QStringLiteral("nieznane pole \"%1\"").arg(c.field);
      return f;
    }
    // The operator must equal one of the six listed strings exactly; nothing else reaches the SQL
    // text.
    if (!operators().contains(c.op)) {
      f.error = QStringLiteral("nieznany operator \"%1\"").arg(c.op);
      return f;
    }
    const ConditionValue v = conditionValue(c.value);
    sql += (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QLatin1Char('"') + column + QLatin1Char('"') +
           QLatin1Char(' ') + c.op + QStringLiteral(" ?");
    // Values are bound as text. The threshold is bound in the store's timestamp text form, so the
    // comparison matches how dates are written.
    f.binds.append(v.threshold ? QVariant(store::sqlvalue::timestampText(threshold)) : QVariant(v.text));
    if (i + 1 < lines.size()) {
      // The join word is checked only when another line follows, so the last row's join may hold
      // anything.
      if (!joinWords().contains(c.join)) {
        f.error = QStringLiteral("nieznane słowo łączące \"%1\"").arg(c.join);
        f.binds.clear();
        return f;
      }
      sql += QLatin1Char(' ') + c.join + QLatin1Char(' ');
    }
  }
  // With no active rows sql stays empty, which empty() reports to the caller.
  if (!sql.isEmpty()) f.sql = QLatin1Char('(') + sql + QLatin1Char(')');
  return f;
}

}  // namespace archiver
