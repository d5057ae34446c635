#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <map>
#include <vector>

#include "store/engine/dataset.h"

namespace store {

// The grid model over a dataset: one row per record in the dataset's order,
// one column per named field (calculated fields included). Rows are read in
// windows as the grid asks for them, and the calculated fields of a window
// in one batch when one of them is first shown.
//
// The rows read are kept across a reload while the database has not changed
// since they were read (no write by this connection, no commit by any
// other) and the dataset still selects the same rows; the calculated values
// are dropped on every reload all the same, since what they are made of
// (names, settings) may change outside the process table.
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
  // Reads the rows again when they may have changed; the calculated values
  // always (the dataset tells the model itself when it changes).
  void reload();

  static constexpr int kWindow = 64;

 private:
  struct Window {
    std::vector<Row> rows;
    // The calculated values of a window's rows are made together, so the
    // screenful the list opens on (its newest rows, which straddle the
    // middle of their window) is named by one round of lookups: the
    // lookups, not the rows, are what naming costs once the database has
    // changed.
    bool calculated = false;
  };
  const Row* rowAt(int row, bool calculatedWanted) const;
  QByteArray changeStamp() const;
  void reset();
  const FieldRef& ref(int column) const;

  Dataset& ds_;
  QStringList columns_;
  QStringList titles_;
  mutable std::vector<FieldRef> refs_;  // the columns' fields, found when first read
  int listener_ = 0;
  mutable std::map<int, Window> windows_;  // first row of a window -> its rows
  mutable int count_ = -1;
  // What the kept rows were read under.
  mutable QString rowSetKey_;
  mutable QByteArray stamp_;
};

}  // namespace store
