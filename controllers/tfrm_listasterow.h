#pragma once

#include <QDialog>
#include <functional>

class QTableView;
class QToolButton;
class QPushButton;

namespace store {
class DatasetModel;
class TDataModule1;
}  // namespace store

namespace controllers {

class TFrm_UstawSterow;

// "Lista Sterowników": the controller table in a read-only grid, with the
// record navigator; every change of a record goes through the settings
// window, opened on the current (or a new) record.
class TFrm_ListaSterow final : public QDialog {
  Q_OBJECT
 public:
  TFrm_ListaSterow(store::TDataModule1& dm, int level, QWidget* parent = nullptr);
  ~TFrm_ListaSterow() override;

  // How the settings window is run; the default shows it modally. Tests
  // drive it through its methods instead.
  std::function<void(TFrm_UstawSterow&)> runSettings;

  // Double click, Enter in the grid, "Popraw": the settings of the current
  // record; false (with the empty-list text) when there is none.
  bool editCurrent();
  // The Insert key and the navigator's insert: a new record in the settings window.
  void insertController();
  // The navigator's delete, after the usual question.
  bool deleteCurrent();
  QTableView* grid() const { return grid_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void openSettings();
  void followGrid(int row);
  void showCurrent();

  store::TDataModule1& dm_;
  int level_;
  store::DatasetModel* model_;
  QTableView* grid_;
  bool syncing_ = false;
};

}  // namespace controllers
