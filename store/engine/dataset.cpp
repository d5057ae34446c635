/*
 * Gives cursor-style access to one database table by reading its rows in small windows, using
 * keyset paging instead of loading the whole table. Dataset keeps the field definitions, the sort
 * order, a window of Row values and a position in that window. Each SELECT it builds joins the
 * master link, the filter and a keyset condition relative to a row already read. Record is a read
 * view over one Row that resolves a name to a stored column or to a calculated field, whose
 * results are cached inside the Row. Edits pass through a buffer row: insert() or edit() fill it,
 * setValue() coerces values into it, and post() writes it and re-reads the row as current; a
 * master that moves marks its details stale, so they re-read on their next access.
 */
#include "store/engine/dataset.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <limits>

#include "store/engine/sqlvalue.h"

namespace store {

// Joins the connection's total_changes() count with SQLite's data_version as "changes:version".
// The first part moves with this connection's own writes and the second with commits by other
// connections, so two differing stamps mean the data may have changed. If no row comes back, the
// result is empty.
QByteArray databaseChangeStamp(Database& db) {
  QByteArray out;
  db.each(QStringLiteral("SELECT total_changes(), (SELECT data_version FROM pragma_data_version)"), {},
          [&](const QSqlQuery& q) { out = q.value(0).toByteArray() + ':' + q.value(1).toByteArray(); });
  return out;
}

// ---------------------------------------------------------------- Record

QVariant Record::value(const QString& field) const {
  // A stored index beyond the row's value count reads as null instead of failing.
  if (const int i = ds_.storedIndex(field); i >= 0) return i < row_.values.size() ? row_.values[i] : QVariant();
  // Calculated fields are computed on first read and cached in the row by calculatedValue.
  if (const int c = ds_.calculatedIndex(field); c >= 0) return ds_.calculatedValue(row_, c);
  throw StoreError(QStringLiteral("%1: Field '%2' not found").arg(ds_.tableName(), field));
}

QString Record::text(const QString& field) const {
  if (const int i = ds_.storedIndex(field); i >= 0)
    return fieldText(ds_.definition().fields[i].kind, i < row_.values.size() ? row_.values[i] : QVariant());
  // field() is null only for a name that is neither stored nor calculated, and for such a name
  // value() throws before the Memo default could format anything.
  const FieldDef* f = ds_.field(field);
  return fieldText(f ? f->kind : FieldKind::Memo, value(field));
}

// Most stored numbers are tenths (of a degree, of a percent): those are
// written directly, digit by digit, the way 'g' with 15 digits writes them,
// which costs a good part of reading a process's samples otherwise. A double
// that is the nearest to k / 10 prints as k / 10 in 15 digits, so the check
// below is exact.
QString numberText(double d) {
  // Zero and magnitudes of 1e14 or more go straight to the 'g' form. Below that bound, d * 10
  // stays within the integers that a double and a qint64 both hold exactly.
  if (d != 0 && std::fabs(d) < 1e14) {
    const double k = std::nearbyint(d * 10);
    // For 21.5, k = 215 and 215 / 10 == 21.5, so n = 215, whole = 21, tenth = 5, giving "21.5".
    // For 21.53, k is still 215, but 21.5 != 21.53, so the value falls through to 'g'.
    if (k / 10 == d) {
      const qint64 n = static_cast<qint64>(k);
      const qint64 whole = n / 10, tenth = std::llabs(n % 10);
      // For -0.3, n = -3 and the integer division gives whole = 0, which would lose the sign; the
      // "-0" prefix restores it to "-0.3".
      QString s = n < 0 && whole == 0 ? QStringLiteral("-0") : QString::number(whole);
      // A zero tenth adds no decimals, so 20.0 prints as "20", as 'g' would print it.
      if (tenth != 0) {
        s += QLatin1Char('.');
        s += QLatin1Char(static_cast<char>('0' + tenth));
      }
      return s;
    }
  }
  return QString::number(d, 'g', 15);
}

QString fieldText(FieldKind kind, const QVariant& v) {
  // A null prints as empty text whatever the kind.
  if (v.isNull()) return {};
  switch (kind) {
    case FieldKind::Logical:
      // coerce stores logicals as 1 or 0, and any non-zero value reads as True.
      return v.toInt() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Timestamp: {
      // Stored as "yyyy-mm-dd hh:nn:ss.zzz": the shown text is its start.
      const QString s = v.toString();
      // A 23-character value with a space at position 10 and a dot at 19 is taken to be the stored
      // form and cut to 19 characters without parsing. Other text goes through
      // sqlvalue::timestamp, and text that does not parse is shown unchanged.
      if (s.size() == 23 && s[10] == QLatin1Char(' ') && s[19] == QLatin1Char('.')) return s.left(19);
      const auto dt = sqlvalue::timestamp(v);
      return dt ? dt->dateTimeText() : s;
    }
    case FieldKind::Time: {
      const QString s = v.toString();
      // Same shortcut for the 12-character "hh:nn:ss.zzz" form, cut to "hh:nn:ss".
      if (s.size() == 12 && s[2] == QLatin1Char(':') && s[8] == QLatin1Char('.')) return s.left(8);
      const auto t = sqlvalue::timeOfDay(v);
      return t ? DateTime::fromMs(*t).timeText() : s;
    }
    case FieldKind::Number:
      return numberText(v.toDouble());
    default:
      return v.toString();
  }
}

int Record::asInt(const QString& field) const {
  const QVariant v = value(field);
  if (v.isNull()) return 0;
  // Doubles are rounded half away from zero by std::lround, so 2.5 gives 3 and -2.5 gives -3. A
  // null reads as 0.
  if (v.typeId() == QMetaType::Double) return static_cast<int>(std::lround(v.toDouble()));
  return v.toInt();
}

double Record::asDouble(const QString& field) const { return value(field).toDouble(); }

bool Record::asBool(const QString& field) const {
  const QVariant v = value(field);
  // Values that are not bool are compared with zero through toInt, so stored 0 and 1 integers read
  // as false and true.
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  return v.toInt() != 0;
}

std::optional<DateTime> Record::asDateTime(const QString& field) const {
  const QVariant v = value(field);
  const FieldDef* f = ds_.field(field);
  // A Time field becomes a DateTime built from its milliseconds since midnight, and an unparsable
  // time gives an empty optional. Every other kind is parsed as a timestamp.
  if (f && f->kind == FieldKind::Time) {
    const auto t = sqlvalue::timeOfDay(v);
    if (!t) return std::nullopt;
    return DateTime::fromMs(*t);
  }
  return sqlvalue::timestamp(v);
}

std::optional<std::int64_t> Record::asTimeMs(const QString& field) const {
  const QVariant v = value(field);
  const FieldDef* f = ds_.field(field);
  // The reverse of asDateTime: a Timestamp field yields only its time-of-day part in milliseconds.
  if (f && f->kind == FieldKind::Timestamp) {
    const auto dt = sqlvalue::timestamp(v);
    if (!dt) return std::nullopt;
    return dt->timeOfDayMs();
  }
  return sqlvalue::timeOfDay(v);
}

QString Record::displayText(const QString& field) const {
  const QVariant v = value(field);
  if (v.isNull()) return {};
  const FieldDef* f = ds_.field(field);
  // Numbers always show exactly one decimal here, so 20 gives "20.0", whereas text() would print
  // "20".
  if (f && f->kind == FieldKind::Number) return QString::number(v.toDouble(), 'f', 1);
  return text(field);
}

QVariant Record::value(const FieldRef& f) const {
  // A FieldRef carries indexes resolved in advance, so no name lookup happens. When neither index
  // is set, the result is null rather than an exception.
  if (f.stored >= 0) return f.stored < row_.values.size() ? row_.values[f.stored] : QVariant();
  if (f.calculated >= 0) return ds_.calculatedValue(row_, f.calculated);
  return {};
}

QString Record::displayText(const FieldRef& f) const {
  const QVariant v = value(f);
  if (v.isNull()) return {};
  if (f.kind == FieldKind::Number) return QString::number(v.toDouble(), 'f', 1);
  return fieldText(f.kind, v);
}

// ---------------------------------------------------------------- Dataset

namespace {

// Whether a field still holds what was read: nulls of any type are alike,
// numbers compare by value whatever integer type the engine gave them.
bool sameValue(const QVariant& now, const QVariant& read) {
  if (now.isNull() || read.isNull()) return now.isNull() == read.isNull();
  return now == read;
}

}  // namespace

// Only records the table. Definitions, name maps and order are set up by open().
Dataset::Dataset(Database& db, QString table) : db_(db), table_(std::move(table)) {}

// Unlinks in both directions, so neither the master nor any detail keeps a pointer to this
// dataset.
Dataset::~Dataset() {
  if (master_) std::erase(master_->details_, this);
  for (Dataset* d : details_) d->master_ = nullptr;
}

// The name is kept even while the dataset is closed, and open() applies it; an empty name means
// primary-key order. Clearing explicitOrder_ lets the index name take precedence in open().
void Dataset::setIndexName(const QString& index) {
  indexName_ = index;
  explicitOrder_.clear();
  if (!active()) return;
  // An edit in progress is posted if modified, or cancelled otherwise, before the order changes.
  checkBrowseMode();
  // The current rowid is saved before reordering so the cursor can stay on the same row. If there
  // was no row, or it can no longer be reached, the cursor goes to the first row.
  const Bookmark here = bookmark();
  if (index.isEmpty()) {
    orderFields_ = def_.primaryKey;
  } else {
    const IndexDef* idx = def_.index(index);
    if (!idx) throw StoreError(QStringLiteral("%1: Index '%2' not found").arg(table_, index));
    orderFields_ = idx->fields;
  }
  changed(Change::Structure);
  if (!here || !gotoBookmark(here)) first();
}

// A free list of order fields overrides any index name. No check is made that the fields exist.
void Dataset::setIndexFieldNames(const QStringList& fields) {
  explicitOrder_ = fields;
  indexName_.clear();
  if (!active()) return;
  const Bookmark here = bookmark();
  orderFields_ = fields;
  changed(Change::Structure);
  if (!here || !gotoBookmark(here)) first();
}

// Leaves the previous master's detail list before joining the new one, so each dataset is listed
// by at most one master; a null master just unlinks. The new condition takes effect from the next
// fetch.
void Dataset::setMasterLink(Dataset* master, const QString& masterField, const QString& detailField) {
  if (master_) std::erase(master_->details_, this);
  master_ = master;
  masterField_ = masterField;
  detailField_ = detailField;
  if (master_) master_->details_.push_back(this);
}

// Disabling drops the master condition from where(), so the detail covers the whole table. Either
// change re-reads from the first row and forgets the cached count.
void Dataset::setMasterEnabled(bool enabled) {
  if (masterEnabled_ == enabled) return;
  masterEnabled_ = enabled;
  if (active()) {
    checkBrowseMode();
    count_.reset();
    first();
  }
}

// The SQL goes into WHERE verbatim inside parentheses, and its binds follow the master bind, so
// its ? marks must match binds in order. A re-read happens only while the filter is switched on.
void Dataset::setFilterCondition(const QString& sql, const QVariantList& binds) {
  filterSql_ = sql;
  filterBinds_ = binds;
  if (active() && filtered_) {
    count_.reset();
    first();
  }
}

void Dataset::setFiltered(bool filtered) {
  filtered_ = filtered;
  if (active()) {
    checkBrowseMode();
    count_.reset();
    first();
  }
}

// Names match case-insensitively, and a later field with the same lower-case name takes over the
// index entry. Rows read earlier recompute everything, because calculatedValue refills any cache
// whose size differs from calculated_.
void Dataset::addCalculatedField(const QString& name, FieldKind kind, Calculation fn) {
  Calculated c;
  c.def.name = name;
  c.def.kind = kind;
  c.fn = std::move(fn);
  calculatedIndex_.insert(name.toLower(), static_cast<int>(calculated_.size()));
  calculated_.push_back(std::move(c));
}

void Dataset::open() {
  if (active()) return;
  // The definition is read afresh on every open.
  def_ = db_.physicalTable(table_);
  // Short, Long and AutoInc count as one integer class, so an expected Long accepts a Short
  // column. Expected fields missing from the table pass this check.
  auto kindClass = [](FieldKind k) {
    return k == FieldKind::Short || k == FieldKind::Long || k == FieldKind::AutoInc ? FieldKind::Long : k;
  };
  for (const auto& e : expected_) {
    const FieldDef* have = def_.field(e.name);
    if (have && kindClass(have->kind) != kindClass(e.kind))
      throw StoreError(StoreError::Kind::WrongFieldType,
                       QStringLiteral("Field '%1' is not of the expected type").arg(e.name));
  }
  // There are two maps, one exact-case for the common lookup and one lower-cased for the fallback.
  // The slot cache is emptied because the field indexes may have changed.
  fieldIndex_.clear();
  nameSlots_ = {};
  exactIndex_.clear();
  for (int i = 0; i < def_.fields.size(); ++i) {
    fieldIndex_.insert(def_.fields[i].name.toLower(), i);
    exactIndex_.insert(def_.fields[i].name, i);
  }
  // Order comes from the explicit fields first, then from the named index, then from the primary
  // key.
  if (!explicitOrder_.isEmpty()) {
    orderFields_ = explicitOrder_;
  } else if (!indexName_.isEmpty()) {
    const IndexDef* idx = def_.index(indexName_);
    if (!idx) throw StoreError(QStringLiteral("%1: Index '%2' not found").arg(table_, indexName_));
    orderFields_ = idx->fields;
  } else {
    orderFields_ = def_.primaryKey;
  }
  // The state must be Browse before first(), which calls checkActive.
  state_ = State::Browse;
  count_.reset();
  // afterOpen runs before the first window is read, so any filter or link it sets is already used
  // by first().
  if (afterOpen) afterOpen(*this);
  first();
}

void Dataset::close() {
  if (!active()) return;
  // An unposted edit is discarded here, not posted as checkBrowseMode would do during navigation.
  if (state_ == State::Edit || state_ == State::Insert) cancel();
  state_ = State::Inactive;
  win_.clear();
  cur_ = -1;
  bof_ = eof_ = true;
  count_.reset();
  changed(Change::Structure);
}

void Dataset::checkActive() const {
  if (!active()) throw StoreError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(table_));
}

QVariant Dataset::masterValue() const {
  if (!master_ || !master_->active()) return {};
  // A stale master is re-read first, so a chain of details takes the key from the master's real
  // current row and not from its emptied window. While the master is editing, currentRow() is its
  // buffer, so unposted key values are used.
  master_->refreshIfStale();
  const Row* r = master_->currentRow();
  if (!r) return {};
  return Record(*master_, *r).value(masterField_);
}

Dataset::Where Dataset::where() const {
  Where w;
  QStringList parts;
  if (master_ && masterEnabled_) {
    const QVariant mv = masterValue();
    if (mv.isNull()) {
      // A master with no row or a null key makes the detail empty.
      parts.append(QStringLiteral("0 = 1"));
    } else {
      parts.append(quoted(detailField_) + QStringLiteral(" = ?"));
      w.binds.append(mv);
    }
  }
  if (filtered_ && !filterSql_.isEmpty()) {
    parts.append(QLatin1Char('(') + filterSql_ + QLatin1Char(')'));
    w.binds.append(filterBinds_);
  }
  w.sql = parts.join(QLatin1String(" AND "));
  return w;
}

QString Dataset::selectList() const {
  // rowid comes first, so readRow takes it from column 0 and each stored field from column i + 1,
  // in definition order.
  QStringList cols{QStringLiteral("rowid")};
  for (const auto& f : def_.fields) cols.append(quoted(f.name));
  return cols.join(QLatin1String(", "));
}

// The rows after (or before) `from` in the current order, NULL sorting
// first as the engine sorts it. A leading field that the master link fixes
// is left out, so the engine can walk its index straight from `from`.
QString Dataset::keyset(bool after, const Row& from, QVariantList* binds) const {
  QStringList fields = orderFields_;
  // Dropping the linked field is correct only because where() already pins it to the master value
  // by equality.
  if (master_ && masterEnabled_ && !fields.isEmpty() && fields.first().compare(detailField_, Qt::CaseInsensitive) == 0)
    fields.removeFirst();
  QVariantList values;
  bool anyNull = false, allRequired = true;
  for (const QString& f : fields) {
    const int i = storedIndex(f);
    values.append(i >= 0 ? from.values[i] : QVariant());
    anyNull = anyNull || values.last().isNull();
    allRequired = allRequired && i >= 0 && def_.fields[i].required;
  }
  // The row-value comparison is used only when no key value is null, because comparing with NULL
  // is unknown. Going forward this loses no rows, since NULLs sort before any bound value. Going
  // backward, every field must also be required, so no NULL key could sort before the bound and be
  // missed.
  if (!anyNull && (after || allRequired)) {
    QStringList cols;
    for (const QString& f : fields) cols.append(quoted(f));
    cols.append(QStringLiteral("rowid"));
    binds->append(values);
    binds->append(from.rowid);
    // With no order fields, only rowid remains, and a one-element row value is written as a plain
    // comparison.
    if (cols.size() == 1) return QStringLiteral("rowid ") + (after ? QLatin1String("> ?") : QLatin1String("< ?"));
    QStringList marks(cols.size(), QStringLiteral("?"));
    return QStringLiteral("(%1) %2 (%3)")
        .arg(cols.join(QLatin1String(", ")), after ? QStringLiteral(">") : QStringLiteral("<"),
             marks.join(QLatin1String(", ")));
  }
  // The expansion goes one field per level. Forward from a NULL in field a, it gives (a IS NOT
  // NULL OR (a IS NULL AND rowid > ?)). Each non-null field binds its value twice, once for the
  // strict test and once for the equality test.
  std::function<QString(int)> build = [&](int i) -> QString {
    if (i == fields.size()) {
      binds->append(from.rowid);
      return after ? QStringLiteral("rowid > ?") : QStringLiteral("rowid < ?");
    }
    const QString f = quoted(fields[i]);
    if (values[i].isNull()) {
      if (after) return QStringLiteral("(%1 IS NOT NULL OR (%1 IS NULL AND %2))").arg(f, build(i + 1));
      return QStringLiteral("(%1 IS NULL AND %2)").arg(f, build(i + 1));
    }
    binds->append(values[i]);
    binds->append(values[i]);
    if (after) return QStringLiteral("(%1 > ? OR (%1 = ? AND %2))").arg(f, build(i + 1));
    // Backward from a non-null value, NULLs are included explicitly because they sort first and so
    // lie before it.
    return QStringLiteral("(%1 < ? OR %1 IS NULL OR (%1 = ? AND %2))").arg(f, build(i + 1));
  };
  return build(0);
}

Row Dataset::readRow(const QSqlQuery& q) const {
  Row r;
  r.rowid = q.value(0).toLongLong();
  const int n = static_cast<int>(def_.fields.size());
  r.values.reserve(n);
  // Calculated values stay empty until they are first read.
  for (int i = 0; i < n; ++i) r.values.append(q.value(i + 1));
  return r;
}

std::vector<Row> Dataset::fetch(bool ascending, const Row* from, int limit, const QString& extra,
                                const QVariantList& extraBinds, int offset) {
  const Where w = where();
  QStringList conds;
  QVariantList binds = w.binds;
  if (!w.sql.isEmpty()) conds.append(w.sql);
  if (from) conds.append(keyset(ascending, *from, &binds));
  if (!extra.isEmpty()) {
    conds.append(extra);
    binds.append(extraBinds);
  }
  QStringList order;
  // Every order field is followed by rowid, which makes the order total. A keyset therefore
  // continues exactly after its row, even when key values repeat.
  for (const QString& f : orderFields_) order.append(quoted(f) + (ascending ? QString() : QStringLiteral(" DESC")));
  order.append(ascending ? QStringLiteral("rowid") : QStringLiteral("rowid DESC"));
  QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList(), quoted(def_.name));
  if (!conds.isEmpty()) sql += QStringLiteral(" WHERE ") + conds.join(QLatin1String(" AND "));
  // A descending fetch returns rows newest-first, and callers reverse them. LIMIT and OFFSET are
  // bound as parameters like the other values.
  sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1String(", ")) + QStringLiteral(" LIMIT ? OFFSET ?");
  binds.append(limit);
  binds.append(offset);
  std::vector<Row> rows;
  // The clamp keeps the reservation within one window, even for a large or negative limit.
  rows.reserve(static_cast<std::size_t>(std::clamp(limit, 0, kWindow)));
  db_.each(
      sql, binds, [&](const QSqlQuery& q) { rows.push_back(readRow(q)); }, def_.name);
  return rows;
}

// With applyWhere false, the row is found whatever the master and filter say. post() and edit()
// use this to reach the row just written or about to be edited.
std::optional<Row> Dataset::rowById(qint64 rowid, bool applyWhere) {
  QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(selectList(), quoted(def_.name));
  QVariantList binds{rowid};
  if (applyWhere) {
    const Where w = where();
    if (!w.sql.isEmpty()) {
      sql += QStringLiteral(" AND ") + w.sql;
      binds.append(w.binds);
    }
  }
  std::optional<Row> row;
  db_.each(
      sql, binds, [&](const QSqlQuery& q) { row = readRow(q); }, def_.name);
  return row;
}

void Dataset::resetWindow() {
  win_.clear();
  cur_ = -1;
  winAtStart_ = winAtEnd_ = true;
  bof_ = eof_ = true;
}

bool Dataset::gotoRow(qint64 rowid) {
  auto r = rowById(rowid, true);
  if (!r) return false;
  // This builds a one-row window with neither end marked, so next() and prior() fetch the
  // neighbours through the keyset.
  win_ = {*r};
  cur_ = 0;
  winAtStart_ = winAtEnd_ = false;
  bof_ = eof_ = false;
  scrolled();
  return true;
}

const Row* Dataset::currentRow() const {
  // While editing or inserting, the buffer is the current row, so Records show the unposted
  // values.
  if (state_ == State::Edit || state_ == State::Insert) return &buffer_;
  if (cur_ < 0 || cur_ >= static_cast<int>(win_.size())) return nullptr;
  return &win_[cur_];
}

void Dataset::first() {
  checkActive();
  checkBrowseMode();
  stale_ = false;
  win_ = fetch(true, nullptr, kWindow);
  cur_ = win_.empty() ? -1 : 0;
  winAtStart_ = true;
  // A first window with fewer than kWindow rows means the whole result is already in memory.
  winAtEnd_ = static_cast<int>(win_.size()) < kWindow;
  bof_ = true;
  eof_ = win_.empty();
  scrolled();
}

void Dataset::last() {
  checkActive();
  checkBrowseMode();
  stale_ = false;
  win_ = fetch(false, nullptr, kWindow);
  // The rows were fetched descending and are reversed into ascending order, so the current row is
  // the last index.
  std::reverse(win_.begin(), win_.end());
  cur_ = static_cast<int>(win_.size()) - 1;
  winAtEnd_ = true;
  winAtStart_ = static_cast<int>(win_.size()) < kWindow;
  eof_ = true;
  bof_ = win_.empty();
  scrolled();
}

void Dataset::next() {
  checkActive();
  refreshIfStale();
  checkBrowseMode();
  // An empty dataset only raises eof.
  if (cur_ < 0) {
    eof_ = true;
    return;
  }
  if (cur_ + 1 < static_cast<int>(win_.size())) {
    ++cur_;
  } else if (winAtEnd_) {
    eof_ = true;
    return;
  } else {
    // The next kWindow rows after the current one are fetched, and the current row is kept at
    // index 0 so prior() can step back once without a query. cur_ = 1 is the first new row.
    std::vector<Row> rows = fetch(true, &win_[cur_], kWindow);
    if (rows.empty()) {
      winAtEnd_ = true;
      eof_ = true;
      return;
    }
    const bool end = static_cast<int>(rows.size()) < kWindow;
    rows.insert(rows.begin(), win_[cur_]);
    win_ = std::move(rows);
    cur_ = 1;
    winAtStart_ = false;
    winAtEnd_ = end;
  }
  bof_ = eof_ = false;
  scrolled();
}

void Dataset::prior() {
  checkActive();
  refreshIfStale();
  checkBrowseMode();
  if (cur_ < 0) {
    bof_ = true;
    return;
  }
  if (cur_ > 0) {
    --cur_;
  } else if (winAtStart_) {
    bof_ = true;
    return;
  } else {
    // Mirror of next(): the rows arrive newest-first and are reversed, then the old current row is
    // appended. cur_ = size - 2 is then the row just before it.
    std::vector<Row> rows = fetch(false, &win_[cur_], kWindow);
    if (rows.empty()) {
      winAtStart_ = true;
      bof_ = true;
      return;
    }
    const bool start = static_cast<int>(rows.size()) < kWindow;
    std::reverse(rows.begin(), rows.end());
    rows.push_back(win_[cur_]);
    win_ = std::move(rows);
    cur_ = static_cast<int>(win_.size()) - 2;
    winAtEnd_ = false;
    winAtStart_ = start;
  }
  bof_ = eof_ = false;
  scrolled();
}

void Dataset::moveBy(int distance) {
  // Steps one row at a time and stops early at either end. Each step past the window costs a
  // query.
  for (; distance > 0 && !eof_; --distance) next();
  for (; distance < 0 && !bof_; ++distance) prior();
}

int Dataset::recordCount() {
  checkActive();
  // The cached count lasts until a change to the filter, the master, a post, a delete, a refresh
  // or a reopen resets it.
  if (!count_) {
    const Where w = where();
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(def_.name));
    if (!w.sql.isEmpty()) sql += QStringLiteral(" WHERE ") + w.sql;
    count_ = db_.scalar(sql, w.binds).toInt();
  }
  return *count_;
}

int Dataset::recNo() {
  checkActive();
  refreshIfStale();
  if (state_ == State::Insert) return -1;
  const Row* r = currentRow();
  if (!r) return -1;
  // The position is 1-based: the code counts rows under the same conditions that sort before the
  // current one, then adds one. With two rows before it, the result is 3. While inserting or with
  // no row, the result is -1.
  const Where w = where();
  QVariantList binds = w.binds;
  QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(quoted(def_.name));
  if (!w.sql.isEmpty()) sql += w.sql + QStringLiteral(" AND ");
  sql += keyset(false, *r, &binds);
  return db_.scalar(sql, binds).toInt() + 1;
}

void Dataset::refresh() {
  checkActive();
  checkBrowseMode();
  count_.reset();
  const Bookmark here = bookmark();
  // The cursor stays on the same rowid if that row still passes the conditions; otherwise it goes
  // to the first row.
  if (!here || !gotoBookmark(here)) first();
  changed(Change::Data);
}

bool Dataset::locate(const QStringList& fields, const QVariantList& values) {
  checkActive();
  refreshIfStale();
  checkBrowseMode();
  QStringList conds;
  QVariantList binds;
  for (int i = 0; i < fields.size(); ++i) {
    const FieldDef* f = field(fields[i]);
    // Only stored fields can be searched.
    if (!f || storedIndex(fields[i]) < 0)
      throw StoreError(QStringLiteral("%1: Field '%2' not found").arg(table_, fields[i]));
    // Each value is coerced to its field's kind first, so "12" matches 12 in a Long column.
    // Missing or null values become IS NULL tests.
    const QVariant v = i < values.size() ? coerce(*f, values[i]) : QVariant();
    if (v.isNull()) {
      conds.append(quoted(f->name) + QStringLiteral(" IS NULL"));
    } else {
      conds.append(quoted(f->name) + QStringLiteral(" = ?"));
      binds.append(v);
    }
  }
  // The first match in the current order becomes a one-row window. When nothing matches, the
  // position is left unchanged.
  std::vector<Row> rows = fetch(true, nullptr, 1, conds.join(QLatin1String(" AND ")), binds);
  if (rows.empty()) return false;
  win_ = std::move(rows);
  cur_ = 0;
  winAtStart_ = winAtEnd_ = false;
  bof_ = eof_ = false;
  scrolled();
  return true;
}

// Matches the leading order fields, one for each value given. Values beyond the order fields are
// ignored by locate.
bool Dataset::findKey(const QVariantList& values) { return locate(orderFields_.mid(0, values.size()), values); }

Dataset::Bookmark Dataset::bookmark() const {
  refreshIfStale();
  // During an edit, cur_ still points at the window copy, so the bookmark is the edited row's
  // rowid.
  if (cur_ < 0 || cur_ >= static_cast<int>(win_.size())) return std::nullopt;
  return win_[cur_].rowid;
}

bool Dataset::gotoBookmark(const Bookmark& bookmark) {
  checkActive();
  checkBrowseMode();
  // Returns false when the row is gone or no longer passes the master and filter conditions.
  if (!bookmark) return false;
  return gotoRow(*bookmark);
}

QStringList Dataset::fieldNames() const {
  QStringList out;
  for (const auto& f : def_.fields) out.append(f.name);
  for (const auto& c : calculated_) out.append(c.def.name);
  return out;
}

const FieldDef* Dataset::field(const QString& name) const {
  if (const int i = storedIndex(name); i >= 0) return &def_.fields[i];
  if (const int c = calculatedIndex(name); c >= 0) return &calculated_[c].def;
  return nullptr;
}

FieldRef Dataset::fieldRef(const QString& name) const {
  FieldRef r;
  r.stored = storedIndex(name);
  // When a name is both stored and calculated, the stored one wins. For an unknown name, kind
  // keeps FieldRef's default.
  if (r.stored < 0) r.calculated = calculatedIndex(name);
  if (const FieldDef* f = field(name)) r.kind = f->kind;
  return r;
}

int Dataset::storedIndex(const QString& name) const {
  // A small cache keyed by the address of the string's character data, shifted right by 4 bits to
  // choose a slot. Repeated lookups with the same QString, or a copy sharing its data, skip
  // hashing and lowering.
  NameSlot& slot = nameSlots_[(reinterpret_cast<std::uintptr_t>(name.constData()) >> 4) % nameSlots_.size()];
  // The slot holds a copy of the QString, which keeps the shared data alive, so a different string
  // cannot reuse that address while the slot refers to it. A null string is never answered from
  // the cache.
  if (slot.name.constData() == name.constData() && slot.name.size() == name.size() && !name.isNull())
    return slot.index;
  // Exact case is tried first, and the lower-cased map is the fallback.
  int index = -1;
  if (const auto it = exactIndex_.constFind(name); it != exactIndex_.constEnd())
    index = *it;
  else
    index = fieldIndex_.value(name.toLower(), -1);
  slot = {name, index};
  return index;
}
int Dataset::calculatedIndex(const QString& name) const { return calculatedIndex_.value(name.toLower(), -1); }

QVariant Dataset::calculatedValue(const Row& row, int index) const {
  const int n = static_cast<int>(calculated_.size());
  // The cache members are changed through a const Row, and a size mismatch resets every entry.
  if (row.calculated.size() != n) {
    row.calculated.fill(QVariant(), n);
    row.calculatedKnown.fill(false, n);
  }
  if (!row.calculatedKnown[index]) {
    // The calculation gets a Record over the same row, so it can read other fields, and calculated
    // ones cache in turn.
    row.calculated[index] = calculated_[index].fn(Record(*this, row));
    row.calculatedKnown[index] = true;
  }
  return row.calculated[index];
}

// Lets a batch hook fill in results in advance; an index out of range is ignored.
void Dataset::setCalculated(const Row& row, int index, QVariant value) const {
  const int n = static_cast<int>(calculated_.size());
  if (index < 0 || index >= n) return;
  if (row.calculated.size() != n) {
    row.calculated.fill(QVariant(), n);
    row.calculatedKnown.fill(false, n);
  }
  row.calculated[index] = std::move(value);
  row.calculatedKnown[index] = true;
}

void Dataset::calculateBatch(const std::vector<const Row*>& rows) const {
  if (batch_ && !rows.empty()) batch_(*this, rows);
}

Record Dataset::current() const {
  refreshIfStale();
  const Row* r = currentRow();
  if (!r) {
    // No current row: every field reads as null.
    static thread_local Row empty;
    empty.values.fill(QVariant(), def_.fields.size());
    empty.calculated.clear();
    empty.calculatedKnown.clear();
    return Record(*this, empty);
  }
  return Record(*this, *r);
}

QVariant Dataset::coerce(const FieldDef& f, const QVariant& v) const {
  // Invalid and null values stay null, and empty text becomes null for Alpha and Memo.
  if (!v.isValid() || v.isNull()) return {};
  auto refuse = [&](const QString& what) -> StoreError {
    return StoreError(StoreError::Kind::WrongFieldType,
                      QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(v.toString(), what, f.name));
  };
  switch (f.kind) {
    case FieldKind::Alpha: {
      const QString s = v.toString();
      if (s.isEmpty()) return {};
      // Text is cut to the width, so with width 3, "abcd" becomes "abc".
      return f.width > 0 ? s.left(f.width) : s;
    }
    case FieldKind::Memo: {
      const QString s = v.toString();
      return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldKind::Short:
    case FieldKind::Long:
    case FieldKind::AutoInc: {
      qint64 n = 0;
      bool ok = true;
      // Doubles are rounded, so 2.6 gives 3. Infinity and NaN are refused.
      if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        ok = std::isfinite(d);
        n = ok ? std::llround(d) : 0;
      } else if (v.typeId() == QMetaType::Bool) {
        n = v.toBool() ? 1 : 0;
      } else if (v.typeId() == QMetaType::QString) {
        // Text is trimmed, so " 42 " gives 42, while "4.2" fails toLongLong and is refused.
        n = v.toString().trimmed().toLongLong(&ok);
      } else {
        n = v.toLongLong(&ok);
      }
      if (!ok) throw refuse(QStringLiteral("integer"));
      // Short accepts -32768 to 32767, while Long and AutoInc accept the 32-bit range.
      const qint64 lo = f.kind == FieldKind::Short ? -32768 : std::numeric_limits<qint32>::min();
      const qint64 hi = f.kind == FieldKind::Short ? 32767 : std::numeric_limits<qint32>::max();
      if (n < lo || n > hi)
        throw StoreError(StoreError::Kind::WrongFieldType,
                         QStringLiteral("Value %1 out of bounds for field '%2'").arg(n).arg(f.name));
      return n;
    }
    case FieldKind::Number: {
      bool ok = true;
      const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
      if (!ok || !std::isfinite(d)) throw refuse(QStringLiteral("floating point"));
      return d;
    }
    case FieldKind::Logical: {
      if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        // Only "true", "false", "1" and "0" are accepted, ignoring case and surrounding spaces.
        // Other types use toBool.
        if (s == QLatin1String("true") || s == QLatin1String("1")) return 1;
        if (s == QLatin1String("false") || s == QLatin1String("0")) return 0;
        throw refuse(QStringLiteral("boolean"));
      }
      return v.toBool() ? 1 : 0;
    }
    case FieldKind::Timestamp: {
      std::optional<DateTime> dt;
      if (v.typeId() == QMetaType::QDateTime)
        dt = DateTime::fromQDateTime(v.toDateTime());
      else if (v.typeId() == QMetaType::QDate)
        dt = DateTime::fromQDate(v.toDate());
      else {
        dt = sqlvalue::timestamp(v);
        if (!dt) dt = DateTime::parse(v.toString());
      }
      if (!dt) throw refuse(QStringLiteral("date and time"));
      // Timestamps and times are stored as the text forms that sqlvalue produces, which fieldText
      // shortens for display.
      return sqlvalue::timestampText(*dt);
    }
    case FieldKind::Time: {
      std::optional<std::int64_t> t;
      if (v.typeId() == QMetaType::QTime)
        t = v.toTime().msecsSinceStartOfDay();
      else
        t = sqlvalue::timeOfDay(v);
      if (!t) throw refuse(QStringLiteral("time"));
      return sqlvalue::timeText(*t);
    }
  }
  // Any other kind is stored as given.
  return v;
}

void Dataset::setValue(const QString& name, const QVariant& value) {
  checkActive();
  if (state_ != State::Edit && state_ != State::Insert)
    throw StoreError(StoreError::Kind::NotEditing,
                     QStringLiteral("%1: Dataset not in edit or insert mode").arg(table_));
  const int i = storedIndex(name);
  if (i < 0) {
    // Calculated fields can only be read.
    if (calculatedIndex(name) >= 0)
      throw StoreError(QStringLiteral("%1: Field '%2' cannot be modified").arg(table_, name));
    throw StoreError(QStringLiteral("%1: Field '%2' not found").arg(table_, name));
  }
  const QVariant nv = coerce(def_.fields[i], value);
  const QVariant old = buffer_.values[i];
  buffer_.values[i] = nv;
  // The calculated cache is dropped so calculated fields are recomputed from the new values.
  buffer_.calculated.clear();
  buffer_.calculatedKnown.clear();
  // The row counts as modified even when the value is unchanged, but onFieldChange fires only when
  // the value differs.
  modified_ = true;
  if (old != nv && onFieldChange) onFieldChange(*this, def_.fields[i].name);
}

void Dataset::setDateTime(const QString& name, std::optional<DateTime> value) {
  // The value passes through its text form, and coerce then parses it again for the field's kind.
  setValue(name, value ? QVariant(sqlvalue::timestampText(*value)) : QVariant());
}

void Dataset::setTimeMs(const QString& name, std::optional<std::int64_t> msOfDay) {
  setValue(name, msOfDay ? QVariant(sqlvalue::timeText(*msOfDay)) : QVariant());
}

void Dataset::insert() {
  checkActive();
  refreshIfStale();
  // Any pending edit is posted or cancelled first.
  checkBrowseMode();
  if (beforeInsert) beforeInsert(*this);
  // The new buffer is all null with rowid 0.
  buffer_ = Row{};
  buffer_.values.resize(def_.fields.size());
  state_ = State::Insert;
  modified_ = false;
  // The link field is filled in advance with the master value, coerced to the detail field's kind.
  if (master_ && masterEnabled_ && storedIndex(detailField_) >= 0) {
    const QVariant mv = masterValue();
    buffer_.values[storedIndex(detailField_)] = coerce(def_.fields[storedIndex(detailField_)], mv);
  }
  if (afterInsert) afterInsert(*this);
}

void Dataset::edit() {
  checkActive();
  refreshIfStale();
  // Calling this while already editing or inserting does nothing.
  if (state_ == State::Edit || state_ == State::Insert) return;
  if (cur_ < 0)
    throw StoreError(StoreError::Kind::NoRecord,
                     QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(table_));
  if (beforeEdit) beforeEdit(*this);
  // The row is re-read, ignoring the filter, so the edit starts from the current database content.
  // atEdit_ keeps these values so post() can write only what changed.
  auto fresh = rowById(win_[cur_].rowid, false);
  if (!fresh) throw StoreError(StoreError::Kind::NoRecord, QStringLiteral("%1: Record/Key deleted.").arg(table_));
  win_[cur_] = *fresh;
  buffer_ = *fresh;
  atEdit_ = std::move(*fresh);
  state_ = State::Edit;
  modified_ = false;
}

void Dataset::post() {
  checkActive();
  if (state_ != State::Edit && state_ != State::Insert) return;
  if (beforePost) beforePost(*this);
  const bool inserting = state_ == State::Insert;
  qint64 rowid = buffer_.rowid;
  try {
    QStringList cols;
    QVariantList binds;
    for (int i = 0; i < def_.fields.size(); ++i) {
      const FieldDef& f = def_.fields[i];
      // An AutoInc value is written on insert only when one was given, and never on an edit.
      if (f.kind == FieldKind::AutoInc && (inserting ? buffer_.values[i].isNull() : true)) continue;
      // An insert skips null fields so the column defaults apply.
      if (inserting && buffer_.values[i].isNull()) continue;
      // An edit writes only what it changed since the row was read: another
      // writer (the registration import on its own connection, the monitor's
      // on-line registration) may have stored other fields of the row
      // meanwhile, and writing back what was read would undo them.
      if (!inserting && i < atEdit_.values.size() && sameValue(buffer_.values[i], atEdit_.values[i])) continue;
      cols.append(quoted(f.name));
      binds.append(buffer_.values[i]);
    }
    if (inserting) {
      QString sql;
      // An all-null insert uses DEFAULT VALUES.
      if (cols.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(def_.name));
      } else {
        QStringList marks(cols.size(), QStringLiteral("?"));
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(def_.name), cols.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
      }
      QSqlQuery q = db_.exec(sql, binds, def_.name);
      rowid = q.lastInsertId().toLongLong();
    } else if (!cols.isEmpty()) {
      QStringList sets;
      for (const QString& c : cols) sets.append(c + QStringLiteral(" = ?"));
      binds.append(rowid);
      db_.exec(
          QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(def_.name), sets.join(QLatin1String(", "))),
          binds, def_.name);
    }
  } catch (StoreError& e) {
    if (onPostError) onPostError(*this, e);
    // After onPostError, the state is still Edit or Insert and the buffer is kept.
    throw;
  }
  state_ = State::Browse;
  modified_ = false;
  buffer_ = Row{};
  atEdit_ = Row{};
  count_.reset();
  // The posted row becomes current even when the filter would hide it, as
  // the user has just written it.
  if (auto r = rowById(rowid, false)) {
    win_ = {*r};
    cur_ = 0;
    winAtStart_ = winAtEnd_ = false;
    bof_ = eof_ = false;
  }
  for (Dataset* d : details_)
    if (!controlsDisabled()) d->masterMoved();
  if (afterPost) afterPost(*this);
  changed(Change::Data);
}

void Dataset::cancel() {
  if (state_ != State::Edit && state_ != State::Insert) return;
  state_ = State::Browse;
  modified_ = false;
  buffer_ = Row{};
  atEdit_ = Row{};
  if (afterCancel) afterCancel(*this);
  changed(Change::Data);
}

void Dataset::remove() {
  checkActive();
  refreshIfStale();
  // A row being inserted is not in the table, so removing it only cancels the insert.
  if (state_ == State::Insert) {
    cancel();
    return;
  }
  // An edit in progress is discarded, not posted.
  if (state_ == State::Edit) cancel();
  if (cur_ < 0)
    throw StoreError(StoreError::Kind::NoRecord,
                     QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(table_));
  if (beforeDelete) beforeDelete(*this);
  const Row victim = win_[cur_];
  db_.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(def_.name)), {victim.rowid}, def_.name);
  count_.reset();
  // The cursor moves to the row after the deleted one in the current order, or else to the row
  // before. The keyset still works from the deleted row's values.
  std::vector<Row> rows = fetch(true, &victim, 1);
  if (rows.empty()) rows = fetch(false, &victim, 1);
  if (rows.empty()) {
    resetWindow();
  } else {
    win_ = std::move(rows);
    cur_ = 0;
    winAtStart_ = winAtEnd_ = false;
    bof_ = eof_ = false;
  }
  if (afterDelete) afterDelete(*this);
  scrolled();
  changed(Change::Data);
}

void Dataset::checkBrowseMode() {
  if (state_ != State::Edit && state_ != State::Insert) return;
  // This is the implicit post used by navigation: a modified buffer is posted, which may throw,
  // and an unmodified one is cancelled.
  if (modified_)
    post();
  else
    cancel();
}

// Calls nest, and each must be matched by an enableControls().
void Dataset::disableControls() { ++disabled_; }

void Dataset::enableControls() {
  if (disabled_ == 0) return;
  if (--disabled_ > 0) return;
  // On the last enable, every detail re-reads, and the data changes held back meanwhile are
  // announced as a single notification.
  for (Dataset* d : details_) d->masterMoved();
  if (pendingChange_) {
    pendingChange_ = false;
    changed(Change::Data);
  }
}

std::vector<Row> Dataset::readAfter(const Row* from, int count) {
  checkActive();
  return fetch(true, from, count);
}

bool Dataset::forEachRecord(const std::function<bool(const Record&)>& each) {
  // Walks the whole result set one window at a time through the keyset without moving the cursor.
  // The batch hook runs once per window, and the walk returns false as soon as the callback does.
  std::vector<Row> rows = readAfter(nullptr, kWindow);
  while (!rows.empty()) {
    std::vector<const Row*> batch;
    for (const Row& r : rows) batch.push_back(&r);
    calculateBatch(batch);
    for (const Row& r : rows)
      if (!each(Record(*this, r))) return false;
    if (static_cast<int>(rows.size()) < kWindow) break;
    // A copy is taken because rows is about to be replaced.
    const Row last = rows.back();
    rows = readAfter(&last, kWindow);
  }
  return true;
}

QString Dataset::rowSetKey() const {
  if (!active()) return {};
  const Where w = where();
  QStringList parts{table_, orderFields_.join(QLatin1Char(',')), w.sql};
  for (const QVariant& b : w.binds) parts.append(QString::number(b.typeId()) + QLatin1Char(':') + b.toString());
  // Identifies the row set by table, order, condition, and each bind with its type id. The parts
  // are joined with the ASCII unit separator; the key is empty while the dataset is closed.
  return parts.join(QChar(0x1F));
}

std::vector<Row> Dataset::readRange(int offset, int count) {
  checkActive();
  const int total = recordCount();
  // A negative offset shortens the count, so offset -3 with count 10 becomes offset 0 with count
  // 7.
  if (offset < 0) {
    count += offset;
    offset = 0;
  }
  count = std::min(count, total - offset);
  if (count <= 0) return {};
  // From whichever end is nearer, so the newest rows of a long table cost
  // as little as the oldest.
  if (offset > total / 2) {
    // Example: with total 100, offset 90 and count 10, the descending read uses offset 0, and the
    // rows are then reversed into ascending order.
    std::vector<Row> rows = fetch(false, nullptr, count, {}, {}, total - offset - count);
    std::reverse(rows.begin(), rows.end());
    return rows;
  }
  return fetch(true, nullptr, count, {}, {}, offset);
}

int Dataset::addListener(Listener listener) {
  // Ids start at 1 and increase, and removeListener uses them to drop the listener.
  listeners_.emplace_back(++nextListener_, std::move(listener));
  return nextListener_;
}

void Dataset::removeListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Dataset::scrolled() {
  if (!controlsDisabled())
    for (Dataset* d : details_) d->masterMoved();
  if (afterScroll) afterScroll(*this);
}

void Dataset::changed(Change change) {
  if (controlsDisabled()) {
    pendingChange_ = true;
    return;
  }
  // Iterates a copy so a listener can add or remove listeners while being notified.
  const auto copy = listeners_;
  for (const auto& l : copy) l.second(change);
}

void Dataset::masterMoved() {
  // No query runs here: the window is emptied and marked stale, and refreshIfStale reads it on the
  // next access. The call recurses so details of details follow.
  if (!active() || !masterEnabled_) return;
  checkBrowseMode();
  count_.reset();
  win_.clear();
  cur_ = -1;
  bof_ = eof_ = true;
  stale_ = true;
  for (Dataset* d : details_) d->masterMoved();
  changed(Change::Data);
}

void Dataset::refreshIfStale() const {
  // Const accessors trigger the delayed read, but never while an edit or insert is in progress.
  if (!stale_ || !active() || state_ == State::Edit || state_ == State::Insert) return;
  auto* self = const_cast<Dataset*>(this);
  self->stale_ = false;
  self->first();
}

bool Dataset::eof() const {
  refreshIfStale();
  return eof_;
}

bool Dataset::bof() const {
  refreshIfStale();
  return bof_;
}

bool Dataset::isEmpty() const {
  refreshIfStale();
  // A dataset that is inserting counts as not empty.
  return cur_ < 0 && state_ != State::Insert;
}

}  // namespace store
