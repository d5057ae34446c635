/*
 * Shows setup differences in a read-only four-column table and fills it one row at a time. clear()
 * resets the table to a single blank row, and filled_ records whether that row has been used yet.
 * addDifference therefore writes the first difference into the blank row and inserts a new row for
 * each later one. rowTexts reads a row back as plain strings, column by column.
 */
#include "controllers/tform_setup_porownanie.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace controllers {

namespace {

// Grid column order. Columns is the count, used to size the table and bound the loops.
enum Column { Marker, Name, Controller, Pc, Columns };

QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(align);
  // Leaving out Qt::ItemIsEditable keeps each cell read-only, independent of the grid's edit
  // triggers.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

TForm_Setup_Porownanie::TForm_Setup_Porownanie(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form_Setup_Porownanie"));
  setWindowTitle(QStringLiteral("Wynik porówania Setup "));
  grid_ = new QTableWidget(0, Columns, this);
  grid_->setObjectName(QStringLiteral("StringGrid1"));
  grid_->setHorizontalHeaderLabels(
      {QString(), QStringLiteral("   Nazwa funkcji"), QStringLiteral("   Sterownik"), QStringLiteral("   KWZ  ")});
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
  grid_->setColumnWidth(Marker, 50);
  grid_->setColumnWidth(Controller, 90);
  grid_->setColumnWidth(Pc, 90);
  close_ = new QPushButton(QStringLiteral("Zamknij"), this);
  close_->setObjectName(QStringLiteral("Bit_Zamknij"));
  close_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
  resize(560, 360);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  // The dialog starts with the one blank row rather than an empty table.
  clear();
}

void TForm_Setup_Porownanie::clear() {
  grid_->setRowCount(1);
  for (int c = 0; c < Columns; ++c) grid_->setItem(0, c, cell(QString()));
  filled_ = false;
}

void TForm_Setup_Porownanie::addDifference(int function, const QString& name, int controller, int pc) {
  // After clear(), the first call writes row 0. The second call sees a rowCount of 1 and inserts
  // row 1.
  const int row = filled_ ? grid_->rowCount() : 0;
  if (filled_) grid_->insertRow(row);
  filled_ = true;
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  // %2.2d pads the number to two digits, so function 7 reads "  F07".
  grid_->setItem(row, Marker, cell(QString::asprintf("  F%2.2d", function)));
  grid_->setItem(row, Name, cell(name));
  // %10d pads with leading spaces to ten characters, which goes with the right alignment of the
  // value columns.
  grid_->setItem(row, Controller, cell(QString::asprintf("%10d", controller), right));
  grid_->setItem(row, Pc, cell(QString::asprintf("%10d", pc), right));
}

QStringList TForm_Setup_Porownanie::rowTexts(int row) const {
  QStringList out;
  // A cell that was never set gives an empty string.
  for (int c = 0; c < Columns; ++c) out.append(grid_->item(row, c) ? grid_->item(row, c)->text() : QString());
  return out;
}

}  // namespace controllers
