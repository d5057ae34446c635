/*
 * Serves a dataset's rows to a grid. rowCount fixes the row count together with the change stamp
 * and row-set key it was read under. rowAt reads rows in windows of kWindow through
 * Dataset::readRange and keeps at most eight of them, and data turns a kept row and a column's
 * FieldRef into a value or display text. The dataset's listener calls reset on a structure change
 * and reload on a data change. reload keeps the windows only while key and stamp still match;
 * otherwise it resets, so the next rowCount reads everything again.
 */
#include "store/engine/datasetmodel.h"

namespace store {

DatasetModel::DatasetModel(Dataset& dataset, QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), ds_(dataset), columns_(std::move(columns)) {
  // The destructor removes this listener, so the captured this is never called after the model is
  // gone.
  listener_ = ds_.addListener([this](Dataset::Change change) {
    if (change == Dataset::Change::Structure)
      reset();
    else
      reload();
  });
}

DatasetModel::~DatasetModel() { ds_.removeListener(listener_); }

QByteArray DatasetModel::changeStamp() const { return databaseChangeStamp(ds_.database()); }

void DatasetModel::reset() {
  beginResetModel();
  windows_.clear();
  refs_.clear();
  count_ = -1;
  rowSetKey_.clear();
  stamp_.clear();
  endResetModel();
}

void DatasetModel::reload() {
  bool same = false;
  if (count_ >= 0 && ds_.active()) {
    try {
      // Either call may throw from the database; a failure counts as a change, so the model resets
      // rather than keep rows it cannot vouch for.
      same = ds_.rowSetKey() == rowSetKey_ && changeStamp() == stamp_;
    } catch (const StoreError&) {
      same = false;
    }
  }
  if (!same) {
    reset();
    return;
  }
  // The rows stay, but each row's calculated values and the window's flag are cleared, so the next
  // calculated column read makes them again in one batch.
  for (auto& [start, w] : windows_) {
    for (const Row& r : w.rows) {
      r.calculated.clear();
      r.calculatedKnown.clear();
    }
    w.calculated = false;
  }
  // Both corner indexes exist only with at least one row and one column.
  if (count_ > 0 && !columns_.isEmpty()) emit dataChanged(index(0, 0), index(count_ - 1, columnCount() - 1));
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !ds_.active()) return 0;
  if (count_ < 0) {
    // The stamp before the rows: a change in between makes the next reload
    // read again rather than keep rows older than their stamp.
    stamp_ = changeStamp();
    rowSetKey_ = ds_.rowSetKey();
    count_ = const_cast<Dataset&>(ds_).recordCount();
  }
  return count_;
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

const Row* DatasetModel::rowAt(int row, bool calculatedWanted) const {
  const int count = rowCount();
  if (row < 0 || row >= count) return nullptr;
  // Windows are counted from the nearer end, so the newest rows, where the
  // list opens, are one window whatever the number of rows.
  const int start =
      row < count / 2 ? row - row % kWindow : std::max(0, count - ((count - 1 - row) / kWindow + 1) * kWindow);
  auto it = windows_.find(start);
  if (it == windows_.end()) {
    // Keep a handful of windows: enough for scrolling back and forth.
    if (windows_.size() >= 8) windows_.erase(windows_.begin());
    Window w;
    w.rows = const_cast<Dataset&>(ds_).readRange(start, kWindow);
    it = windows_.emplace(start, std::move(w)).first;
  }
  Window& w = it->second;
  const int i = row - start;
  // readRange may return fewer rows than asked; a row past what came back gives nullptr.
  if (i >= static_cast<int>(w.rows.size())) return nullptr;
  if (calculatedWanted && !w.calculated) {
    w.calculated = true;
    std::vector<const Row*> rows;
    rows.reserve(w.rows.size());
    for (const Row& r : w.rows) rows.push_back(&r);
    ds_.calculateBatch(rows);
  }
  return &w.rows[i];
}

const FieldRef& DatasetModel::ref(int column) const {
  // reset clears refs_, so after a structure change the columns' fields are looked up again on the
  // next read.
  if (refs_.size() != static_cast<std::size_t>(columns_.size())) {
    refs_.clear();
    for (const QString& c : columns_) refs_.push_back(ds_.fieldRef(c));
  }
  return refs_[column];
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= columns_.size()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const FieldRef& f = ref(index.column());
  if (!f.valid()) return {};
  // Only a calculated column makes the window's batch run; stored columns never do.
  const Row* r = rowAt(index.row(), f.calculated >= 0);
  if (!r) return {};
  const Record rec(ds_, *r);
  if (role == Qt::EditRole) return rec.value(f);
  return rec.displayText(f);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
    return QAbstractTableModel::headerData(section, orientation, role);
  // A column without a title shows its field name.
  return section < titles_.size() ? titles_[section] : columns_[section];
}

int DatasetModel::currentRow() const {
  const int n = const_cast<Dataset&>(ds_).recNo();
  // recNo is 1-based and -1 without a current row; anything below 1 maps to -1.
  return n > 0 ? n - 1 : -1;
}

}  // namespace store
