#include "store/engine/datasetmodel.h"

namespace store {

DatasetModel::DatasetModel(Dataset& dataset, QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), ds_(dataset), columns_(std::move(columns)) {
  listener_ = ds_.addListener([this](Dataset::Change) { reload(); });
}

DatasetModel::~DatasetModel() { ds_.removeListener(listener_); }

void DatasetModel::reload() {
  beginResetModel();
  windows_.clear();
  count_ = -1;
  endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !ds_.active()) return 0;
  if (count_ < 0) count_ = const_cast<Dataset&>(ds_).recordCount();
  return count_;
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

const Row* DatasetModel::rowAt(int row) const {
  const int start = row - row % kWindow;
  auto it = windows_.find(start);
  if (it == windows_.end()) {
    // Keep a handful of windows: enough for scrolling back and forth.
    if (windows_.size() >= 8) windows_.erase(windows_.begin());
    it = windows_.emplace(start, const_cast<Dataset&>(ds_).readRange(start, kWindow)).first;
  }
  const int i = row - start;
  return i < static_cast<int>(it->second.size()) ? &it->second[i] : nullptr;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= columns_.size()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const Row* r = rowAt(index.row());
  if (!r) return {};
  const Record rec(ds_, *r);
  if (role == Qt::EditRole) return rec.value(columns_[index.column()]);
  return rec.displayText(columns_[index.column()]);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
    return QAbstractTableModel::headerData(section, orientation, role);
  return section < titles_.size() ? titles_[section] : columns_[section];
}

int DatasetModel::currentRow() const {
  const int n = const_cast<Dataset&>(ds_).recNo();
  return n > 0 ? n - 1 : -1;
}

}  // namespace store
