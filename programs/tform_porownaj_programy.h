#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;

namespace programs {

// The list of differences a comparison between the PC and a controller
// found, one row each: a number and what differs. Made for one comparison
// and shown modally. The programs' comparison is captioned "Wynik
// porównania programów PC i sterownika"; the cycle conditions' comparison
// gives its own caption and first column.
//
// Controls: Label1 ("Lista różnic"), StringGrid1 (two columns, "  Program "
// and "  Opis różnic "), Bit_Zamknij ("&Zamknij").
class TForm_Porownaj_programy : public QDialog {
  Q_OBJECT

 public:
  static const QString kProgramsCaption;
  static const QString kConditionsCaption;

  explicit TForm_Porownaj_programy(QWidget* parent = nullptr);

  void setFirstColumnHeader(const QString& header);
  // One row: the number formatted "%5d", then the text.
  void addRow(int number, const QString& text);
  int rowCount() const;
  QString cellText(int row, int column) const;
  QString headerText(int column) const;

 private:
  QTableWidget* grid_;
};

}  // namespace programs
