/*
 * EditableNamesModel lets a names grid edit the dataset behind it in place. rowCount and data add
 * the record being inserted as one extra row after the stored rows, and read the edited row from
 * the dataset's record buffer so unposted typing shows. setData moves the dataset to the row that
 * was typed in, puts it into edit state, writes the value and resets the model. Inserting, posting
 * or cancelling done elsewhere must be followed by stateChanged so the views pick up the new row
 * count.
 */
#include "processes/tfrm_procopis_grid.h"

#include "shell/storestep.h"

namespace processes {

using store::Dataset;

EditableNamesModel::EditableNamesModel(Dataset& dataset, QStringList columns, QObject* parent)
    : DatasetModel(dataset, std::move(columns), parent), ds_(dataset) {}

int EditableNamesModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const int stored = DatasetModel::rowCount(parent);
  // With 5 stored rows in Insert state the grid has 6, and row 5 is the new record.
  return ds_.state() == Dataset::State::Insert ? stored + 1 : stored;
}

int EditableNamesModel::editedRow() const {
  switch (ds_.state()) {
    case Dataset::State::Insert:
      // The inserted record is the extra row, so its index equals the stored row count.
      return DatasetModel::rowCount();
    case Dataset::State::Edit:
      return currentRow();
    default:
      return -1;
  }
}

QVariant EditableNamesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Checked before the bounds test below, because the inserted row lies past the stored rows.
  if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.row() == editedRow()) {
    // The record buffer, with what was typed so far.
    return ds_.current().displayText(columns().at(index.column()));
  }
  if (index.row() >= DatasetModel::rowCount()) return {};
  // The editor opens with the same text the cell shows.
  if (role == Qt::EditRole) return DatasetModel::data(index, Qt::DisplayRole);
  return DatasetModel::data(index, role);
}

Qt::ItemFlags EditableNamesModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Every valid cell is editable, including the row being inserted.
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool EditableNamesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const bool ok = shell::storeStep([&] {
    if (index.row() != editedRow()) {
      // Another row: leave the one being edited (posted when changed) and
      // edit this one.
      ds_.checkBrowseMode();
      const int at = ds_.recNo();
      // recNo counts from 1 while grid rows count from 0: at record 3, typing in row 6 moves by 7
      // - 3 = 4; with recNo 0 no move is made.
      if (at > 0 && index.row() + 1 != at) ds_.moveBy(index.row() + 1 - at);
      ds_.edit();
    }
    ds_.setValue(columns().at(index.column()), value);
  });
  // The reset happens even when the step failed, so the grid shows whatever state the dataset was
  // left in.
  stateChanged();
  return ok;
}

void EditableNamesModel::stateChanged() {
  // A full reset, because the row count itself changes when the dataset enters or leaves Insert
  // state.
  beginResetModel();
  endResetModel();
}

}  // namespace processes
