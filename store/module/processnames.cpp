/*
 * Builds a process's display name and its register descriptions from lookups, and implements the
 * batching lookup source behind them. processNameRule and registerDescription only ask a
 * NameLookups. With BatchLookups, a key not yet known is answered as none, queued in its table's
 * asked set and flagged pending. resolve then reads all queued keys of each table with one
 * statement and marks keys not found as known-none, so the rule can be rerun until nothing is
 * pending.
 */
#include "store/module/processnames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include "store/engine/database.h"
#include "store/module/namesource.h"

namespace store {

// The function finds the first marker in the mask and counts how far it repeats. For mask
// "AAAABBBB" and marker 'B' this gives at 4 and len 4, so the result is id.mid(4, 4). A marker
// absent from the mask gives an empty text, and an id shorter than the mask gives whatever part of
// it remains.
QString maskPart(const QString& id, const QString& mask, QChar marker) {
  const int at = mask.indexOf(marker);
  if (at < 0) return {};
  int len = 0;
  while (at + len < mask.size() && mask[at + len] == marker) ++len;
  return id.mid(at, len);
}

QString processNameRule(NameLookups& lookups, const NameRuleSettings& s, const QString& productId, int program,
                        int controller, int code, const QString& mask) {
  try {
    const auto c = lookups.controller(controller);
    if (c && c->nameOption != 0) return lookups.programName(program).value_or(QString());
    if (s.idMode != 1 && s.idMode != 2) return lookups.productName(productId).value_or(QString());
    auto prefixText = [&](int monthCode) {
      // Without the external base no prefix is looked up. A prefix of 0 (none found) becomes an
      // empty text rather than "0".
      const int p = s.external ? lookups.monthPrefix(monthCode) : 0;
      return p == 0 ? QString() : QString::number(p);
    };
    const QString prefix = prefixText(code);
    // This is the previous month's code. In January (low byte 1), subtracting 245 steps back one
    // year to month 12: 24*256+1 = 6145 gives 5900 = 23*256+12. Any other month just subtracts 1.
    const QString previous = prefixText((code & 0xFF) == 1 ? code - 245 : code - 1);
    const QString a = s.idMode == 1 ? productId.mid(0, 4) : maskPart(productId, mask, QLatin1Char('A'));
    const QString b = s.idMode == 1 ? productId.mid(4, 4) : maskPart(productId, mask, QLatin1Char('B'));
    auto nameOf = [&](const QString& x) -> QString {
      if (x.isEmpty() || (x == QLatin1String("0000") && !s.nameFor0000)) return {};
      if (auto n = lookups.productName(prefix + x)) return *n;
      if (previous != prefix)
        if (auto n = lookups.productName(previous + x)) return *n;
      return {};
    };
    const QString nameA = nameOf(a), nameB = nameOf(b);
    // Two equal names, including both empty, appear once. Otherwise they join with three spaces,
    // and trimming removes those spaces when one side is empty.
    const QString name = nameA != nameB ? nameA + QStringLiteral("   ") + nameB : nameA;
    return name.trimmed();
  } catch (const std::exception&) {
    return QStringLiteral("*");
  }
}

QString registerDescription(NameLookups& lookups, int n, const QString& productId, const QString& mask) {
  const QString part = maskPart(productId, mask.isEmpty() ? QStringLiteral("AAAAAAAA") : mask, QChar(u'0' + n));
  if (part.isEmpty()) return part;
  return lookups.description(n, part).value_or(part);
}

// ---------------------------------------------------------------- BatchLookups

template <typename K, typename V>
std::optional<V> BatchLookups::find(Table<K, V>& t, const K& key) {
  // A key already resolved returns its stored answer. That answer may be none for a key the query
  // did not find, and it does not count as a miss.
  if (const auto it = t.known.constFind(key); it != t.known.constEnd()) return *it;
  // Every unresolved call counts, even a repeat of a key already asked, so misses() changes
  // whenever an answer was provisional.
  ++misses_;
  if (!t.asked.contains(key)) {
    t.asked.insert(key);
    pending_ = true;
  }
  return std::nullopt;
}

std::optional<NameLookups::Controller> BatchLookups::controller(int id) { return find(controllers_, id); }
std::optional<QString> BatchLookups::programName(int program) { return find(programs_, program); }

std::optional<QString> BatchLookups::productName(const QString& key) {
  // The external base is in memory already.
  if (names_.external()) return names_.lookup(db_, key);
  return find(products_, key);
}

int BatchLookups::monthPrefix(int code) { return find(prefixes_, code).value_or(0); }

std::optional<QString> BatchLookups::description(int reg, const QString& id) {
  if (reg < 1 || reg > 7) return std::nullopt;
  return find(descriptions_[reg - 1], id);
}

namespace {

// The keys as one bound JSON array, so each table is read by one statement
// whatever the number of keys (and the statement is prepared once).
template <typename K>
QString keyArray(const QSet<K>& keys) {
  QJsonArray a;
  for (const K& k : keys) a.append(k);
  return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// This is appended directly after each statement's key column, turning "WHERE col" into a
// membership test against the bound array.
const QString kInKeys = QStringLiteral(" IN (SELECT value FROM json_each(?))");

}  // namespace

void BatchLookups::resolve() {
  pending_ = false;
  // Every key asked is known afterwards, found or not.
  auto read = [this](auto& table, const QString& sql, auto&& take) {
    if (table.asked.isEmpty()) return;
    db_.each(sql + kInKeys, {keyArray(table.asked)}, take);
    // QHash's operator[] inserts an empty optional for each key the query returned no row for and
    // leaves found rows untouched. The next find then answers that key without queuing it again.
    for (const auto& k : table.asked) table.known[k];  // a key not found is known as none
    table.asked.clear();
  };
  read(controllers_,
       QStringLiteral("SELECT \"Id_numer\", \"NazwaSterow\", \"Opcja1\" FROM \"logger\" WHERE \"Id_numer\""),
       [this](const QSqlQuery& q) {
         controllers_.known.insert(q.value(0).toInt(), Controller{q.value(1).toString(), q.value(2).toInt()});
       });
  read(programs_, QStringLiteral("SELECT \"PROGRAM\", \"NAZWAPROCESU\" FROM \"pro_name_prog\" WHERE \"PROGRAM\""),
       [this](const QSqlQuery& q) { programs_.known.insert(q.value(0).toInt(), q.value(1).toString()); });
  read(products_, QStringLiteral("SELECT \"Id_procesu\", \"Nazwaprocesu\" FROM \"pro_name\" WHERE \"Id_procesu\""),
       [this](const QSqlQuery& q) { products_.known.insert(q.value(0).toString(), q.value(1).toString()); });
  read(prefixes_, QStringLiteral("SELECT \"Rm\", \"Prefix\" FROM \"temp_id\" WHERE \"Rm\""),
       [this](const QSqlQuery& q) { prefixes_.known.insert(q.value(0).toInt(), q.value(1).toInt()); });
  for (int n = 1; n <= 7; ++n) {
    auto& t = descriptions_[n - 1];
    read(t, QStringLiteral("SELECT \"ID\", \"opis\" FROM \"t%1\" WHERE \"ID\"").arg(n),
         [&t](const QSqlQuery& q) { t.known.insert(q.value(0).toString(), q.value(1).toString()); });
  }
}

}  // namespace store
