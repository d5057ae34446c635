#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/datetime.h"
#include "store/engine/database.h"
#include "store/engine/fielddef.h"
#include "store/engine/storeerror.h"

namespace store {

class Dataset;

// Changes as soon as the database's rows may have changed for the calling
// thread: a write by its own connection (counted in total_changes()) or a
// commit by any other connection, of this process or another (data_version).
// Caches of what was read keep as long as it stays the same.
QByteArray databaseChangeStamp(Database& db);

// A field found once by name, for readers that ask for the same fields of
// many rows (a grid): stored position or calculated position, and its kind.
struct FieldRef {
  int stored = -1;
  int calculated = -1;
  FieldKind kind = FieldKind::Memo;
  bool valid() const { return stored >= 0 || calculated >= 0; }
};

// One row as read from the table: its stored values in field order, the
// engine's row id, and the calculated values once they were asked for.
struct Row {
  qint64 rowid = 0;
  QVector<QVariant> values;
  mutable QVector<QVariant> calculated;
  mutable QVector<bool> calculatedKnown;
};

// A stored value as text: logical "True"/"False", date-times
// "yyyy-mm-dd hh:nn:ss", times "hh:nn:ss"; null gives "".
QString fieldText(FieldKind kind, const QVariant& value);
// A number as fieldText writes it: 'g' with 15 significant digits.
QString numberText(double value);

// Read access to one row's fields, stored and calculated, by name (letter
// case does not matter, as in the original tables).
class Record {
 public:
  Record(const Dataset& dataset, const Row& row) : ds_(dataset), row_(row) {}

  QVariant value(const QString& field) const;
  bool isNull(const QString& field) const { return value(field).isNull(); }
  QString text(const QString& field) const;  // the value as text; null gives ""
  int asInt(const QString& field) const;
  double asDouble(const QString& field) const;
  bool asBool(const QString& field) const;
  std::optional<DateTime> asDateTime(const QString& field) const;
  std::optional<std::int64_t> asTimeMs(const QString& field) const;
  // The text a grid shows: numbers with one decimal, "yyyy-mm-dd hh:nn:ss",
  // "hh:nn:ss".
  QString displayText(const QString& field) const;
  // The same for a field found beforehand (Dataset::fieldRef).
  QVariant value(const FieldRef& field) const;
  QString displayText(const FieldRef& field) const;

  const Dataset& dataset() const { return ds_; }
  qint64 rowid() const { return row_.rowid; }

 private:
  const Dataset& ds_;
  const Row& row_;
};

// A table as the windows and services use it: a cursor over the rows in the
// order of an index, with browse / edit / insert states, table events, a
// record filter, a master/detail link, calculated fields and bookmarks. Rows
// are read a window at a time, so a table of millions of samples costs no
// more to browse than a small one.
class Dataset {
 public:
  enum class State { Inactive, Browse, Edit, Insert };
  using Event = std::function<void(Dataset&)>;
  using FieldEvent = std::function<void(Dataset&, const QString& field)>;
  using ErrorEvent = std::function<void(Dataset&, StoreError&)>;
  using Calculation = std::function<QVariant(const Record&)>;
  using Bookmark = std::optional<qint64>;
  enum class Change { Data, Structure };
  using Listener = std::function<void(Change)>;

  static constexpr int kWindow = 256;

  Dataset(Database& db, QString table);
  ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  Database& database() const { return db_; }
  const QString& tableName() const { return table_; }

  // Order: a secondary index by name, or the primary key when empty.
  void setIndexName(const QString& index);
  const QString& indexName() const { return indexName_; }
  // Order by these fields instead (no index needed).
  void setIndexFieldNames(const QStringList& fields);
  QStringList orderFields() const { return orderFields_; }

  // Detail of `master`: only the rows whose `detailField` equals the
  // master's current `masterField`; follows the master as it moves.
  void setMasterLink(Dataset* master, const QString& masterField, const QString& detailField);
  void setMasterEnabled(bool enabled);  // detach / attach without forgetting the link
  bool masterEnabled() const { return masterEnabled_; }

  // Record filter: an SQL condition over the table's fields with its values
  // bound; the rows failing it are not seen while `filtered` is set.
  void setFilterCondition(const QString& sql, const QVariantList& binds);
  void setFiltered(bool filtered);
  bool filtered() const { return filtered_; }

  void addCalculatedField(const QString& name, FieldKind kind, Calculation fn);
  // The calculated fields of many rows at once (a grid's window of rows),
  // where one query for all of them costs less than one per row. It sets
  // what it can with setCalculated; what it leaves is calculated row by row
  // when read.
  using BatchCalculation = std::function<void(const Dataset&, const std::vector<const Row*>&)>;
  void setBatchCalculation(BatchCalculation fn) { batch_ = std::move(fn); }
  bool hasBatchCalculation() const { return static_cast<bool>(batch_); }
  void calculateBatch(const std::vector<const Row*>& rows) const;
  void setCalculated(const Row& row, int index, QVariant value) const;
  // The fields the program expects; opening a table whose field of one of
  // these names is of another kind fails with "Field 'X' is not of the
  // expected type" (integer kinds count as one).
  void setExpectedFields(const QList<FieldDef>& fields) { expected_ = fields; }

  void open();
  void close();
  bool active() const { return state_ != State::Inactive; }
  State state() const { return state_; }

  // Navigation. Moving while a record is being edited posts it first when
  // it was changed, as the record navigator did.
  void first();
  void last();
  void next();
  void prior();
  void moveBy(int distance);
  bool eof() const;
  bool bof() const;
  bool isEmpty() const;
  int recordCount();  // rows passing the master link and the filter
  int recNo();        // 1-based position of the current row, -1 without one
  void refresh();
  bool locate(const QStringList& fields, const QVariantList& values);
  bool findKey(const QVariantList& values);  // on the current order's fields

  Bookmark bookmark() const;
  bool gotoBookmark(const Bookmark& bookmark);

  // Fields.
  QStringList fieldNames() const;  // stored, then calculated
  const FieldDef* field(const QString& name) const;
  FieldRef fieldRef(const QString& name) const;  // not valid when there is no such field
  bool hasField(const QString& name) const { return field(name) != nullptr; }
  const TableDef& definition() const { return def_; }
  Record current() const;
  QVariant value(const QString& name) const { return current().value(name); }
  QString text(const QString& name) const { return current().text(name); }
  int asInt(const QString& name) const { return current().asInt(name); }
  double asDouble(const QString& name) const { return current().asDouble(name); }
  bool asBool(const QString& name) const { return current().asBool(name); }
  bool isNull(const QString& name) const { return current().isNull(name); }
  std::optional<DateTime> asDateTime(const QString& name) const { return current().asDateTime(name); }
  std::optional<std::int64_t> asTimeMs(const QString& name) const { return current().asTimeMs(name); }

  // Setting a field needs the edit or insert state. Alpha fields keep at
  // most their width (a longer text is cut); numbers out of a field's range
  // and texts that are no number are refused.
  void setValue(const QString& name, const QVariant& value);
  void setDateTime(const QString& name, std::optional<DateTime> value);
  void setTimeMs(const QString& name, std::optional<std::int64_t> msOfDay);  // whole days are dropped
  void clearField(const QString& name) { setValue(name, QVariant()); }
  bool modified() const { return modified_; }

  void insert();
  void append() { insert(); }
  void edit();
  // An edited row is written with only the fields changed since edit() read
  // it, so that what another connection stored meanwhile in its other fields
  // (an import's process end) stays; the row is then read back as stored.
  void post();
  void cancel();
  void remove();
  void checkBrowseMode();

  // While disabled, grids are not told of changes and details do not follow
  // the master; enabling again catches both up.
  void disableControls();
  void enableControls();
  bool controlsDisabled() const { return disabled_ > 0; }

  // What decides which rows are seen and in what order (the master link's
  // value, the filter, the order): equal keys over an unchanged database
  // mean the same rows.
  QString rowSetKey() const;

  // Up to `count` rows after `from` (from the first row when null) in the
  // current order, without moving the cursor: for readers of every row (an
  // export), who go on from the last row they got.
  std::vector<Row> readAfter(const Row* from, int count);
  // Every row in the current order, a window at a time with each window's
  // calculated values made together, without moving the cursor. `each`
  // returns false to stop; true when every row was visited.
  bool forEachRecord(const std::function<bool(const Record&)>& each);

  // Random access for grids: `count` rows from position `offset`.
  std::vector<Row> readRange(int offset, int count);
  int addListener(Listener listener);
  void removeListener(int id);

  // Events, as the data module assigns them. An event may throw Aborted to
  // abandon the operation silently.
  Event beforeInsert, afterInsert, beforeEdit, beforePost, afterPost, afterCancel, beforeDelete, afterDelete,
      afterScroll, afterOpen;
  FieldEvent onFieldChange;
  ErrorEvent onPostError;

  // Internal to Record.
  int storedIndex(const QString& name) const;
  int calculatedIndex(const QString& name) const;
  QVariant calculatedValue(const Row& row, int index) const;

 private:
  struct Calculated {
    FieldDef def;
    Calculation fn;
  };
  struct Where {
    QString sql;
    QVariantList binds;
  };

  void checkActive() const;
  Where where() const;
  QString selectList() const;
  std::vector<Row> fetch(bool ascending, const Row* from, int limit, const QString& extra = {},
                         const QVariantList& extraBinds = {}, int offset = 0);
  QString keyset(bool after, const Row& from, QVariantList* binds) const;
  Row readRow(const QSqlQuery& q) const;
  std::optional<Row> rowById(qint64 rowid, bool applyWhere);
  bool gotoRow(qint64 rowid);
  const Row* currentRow() const;
  QVariant coerce(const FieldDef& f, const QVariant& v) const;
  void scrolled();
  void changed(Change change);
  void masterMoved();
  // A detail whose master moved reads its rows when next used, so moving
  // through the master costs nothing for details nobody looks at.
  void refreshIfStale() const;
  void resetWindow();
  QVariant masterValue() const;

  Database& db_;
  QString table_;
  TableDef def_;
  QHash<QString, int> fieldIndex_;  // lower-case name -> position
  QHash<QString, int> exactIndex_;  // the stored spelling, found without lower-casing
  // The names asked for last, by the address of their text: a caller that
  // reads row after row names its fields with the same strings, and the
  // copy kept here keeps that text alive, so the same address and length
  // is the same name.
  struct NameSlot {
    QString name;
    int index = -1;
  };
  mutable std::array<NameSlot, 32> nameSlots_;
  std::vector<Calculated> calculated_;
  BatchCalculation batch_;
  QList<FieldDef> expected_;
  QHash<QString, int> calculatedIndex_;
  QString indexName_;
  QStringList explicitOrder_;
  QStringList orderFields_;
  Dataset* master_ = nullptr;
  QString masterField_, detailField_;
  bool masterEnabled_ = true;
  std::vector<Dataset*> details_;
  QString filterSql_;
  QVariantList filterBinds_;
  bool filtered_ = false;

  State state_ = State::Inactive;
  std::vector<Row> win_;
  int cur_ = -1;
  bool winAtStart_ = false, winAtEnd_ = false;
  bool bof_ = true, eof_ = true;
  Row buffer_;
  Row atEdit_;  // the row as edit() read it: what post() compares with
  bool modified_ = false;
  bool stale_ = false;
  std::optional<int> count_;
  int disabled_ = 0;
  bool pendingChange_ = false;
  int nextListener_ = 0;
  std::vector<std::pair<int, Listener>> listeners_;
};

}  // namespace store
