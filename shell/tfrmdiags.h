#pragma once

#include <QDialog>
#include <QString>

class QStandardItemModel;
class QPushButton;
class QTableView;

namespace store {
class Database;
}

namespace shell {

// "Diagnostyka": the change log with the text of each event code, for the
// service engineer (administrators, with "/diags"). Controls: the grid
// DBGrid1, the buttons bt_Zamknij ("&Zamknij") and the hidden bt_Info
// ("Info") with the table counts.
class TFrmDiags : public QDialog {
  Q_OBJECT

 public:
  // Every code the program writes is above 999, so 0 shows the whole log.
  static constexpr int kWholeLog = 0;

  explicit TFrmDiags(store::Database& db, QWidget* parent = nullptr, int what = kWholeLog);

  // Shows the entries of code `what` and those whose code is above
  // what + 999. Throws StoreError when the tables cannot be read.
  void load(int what);
  QStandardItemModel* model() const { return model_; }

  // "Liczba procesów = n\r\nLiczba próbek   = m\r\n".
  QString infoText();
  void showInfo();

 private:
  store::Database& db_;
  QStandardItemModel* model_;
  QTableView* grid_;
};

}  // namespace shell
