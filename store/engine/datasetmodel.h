#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <map>
#include <vector>

#include "store/engine/dataset.h"

namespace store {

// The grid model over a dataset: one row per record in the dataset's order,
// one column per named field (calculated fields included). Rows are read in
// windows as the grid asks for them and dropped when the data changes, so
// only what is on screen is ever in memory.
class DatasetModel : public QAbstractTableModel {
 public:
  DatasetModel(Dataset& dataset, QStringList columns, QObject* parent = nullptr);
  ~DatasetModel() override;

  void setTitles(const QStringList& titles) { titles_ = titles; }
  const QStringList& columns() const { return columns_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The model row of the dataset's current record, -1 without one.
  int currentRow() const;
  // Forget what was read (the dataset tells the model itself when it changes).
  void reload();

  static constexpr int kWindow = 100;

 private:
  const Row* rowAt(int row) const;

  Dataset& ds_;
  QStringList columns_;
  QStringList titles_;
  int listener_ = 0;
  mutable std::map<int, std::vector<Row>> windows_;  // first row of a window -> its rows
  mutable int count_ = -1;
};

}  // namespace store
