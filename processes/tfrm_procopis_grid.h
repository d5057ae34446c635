#pragma once

#include "store/engine/datasetmodel.h"

namespace processes {

// A names grid edited in place: a typed cell goes into the record under it
// (which enters the edit state), and the row being inserted is shown after
// the stored rows until it is posted or cancelled. Moving to another row
// posts a changed record, as the record navigator does.
class EditableNamesModel final : public store::DatasetModel {
 public:
  EditableNamesModel(store::Dataset& dataset, QStringList columns, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The grid row of the record being edited or inserted, -1 in browse state.
  int editedRow() const;
  // Tells the views that the dataset's state changed (insert, post, cancel).
  void stateChanged();

 private:
  store::Dataset& ds_;
};

}  // namespace processes
