#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace controllers {

// "Wynik porówania Setup ": the functions whose value differs between the
// controller and the PC, one row each (StringGrid1: the function, its name,
// the controller's value, the PC's value), closed by Bit_Zamknij.
class TForm_Setup_Porownanie final : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_Setup_Porownanie(QWidget* parent = nullptr);

  // Back to the one empty row the first difference fills.
  void clear();
  void addDifference(int function, const QString& name, int controller, int pc);
  QTableWidget* grid() const { return grid_; }
  // The texts of a row, column by column.
  QStringList rowTexts(int row) const;

 private:
  QTableWidget* grid_;
  QPushButton* close_;
  bool filled_ = false;
};

}  // namespace controllers
