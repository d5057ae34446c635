/*
 * Shows the differences one PC-to-controller comparison found, as a modal dialog with a caption
 * label, a read-only two-column grid of number and description, and a close button that accepts
 * the dialog. Callers add rows one by one with addRow and may rename the first column's header.
 * The accessors then read the rows, cells and headers back from that same grid.
 */
#include "programs/tform_porownaj_programy.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace programs {

const QString TForm_Porownaj_programy::kProgramsCaption = QStringLiteral("Wynik porównania programów PC i sterownika");
const QString TForm_Porownaj_programy::kConditionsCaption = QStringLiteral("Wynik porównania procesów PC i sterownika");

namespace {
constexpr int kTextColumnWidth = 450;
constexpr int kNumberColumnWidth = 80;
}  // namespace

TForm_Porownaj_programy::TForm_Porownaj_programy(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form_Porownaj_programy"));
  setWindowTitle(kProgramsCaption);
  auto* label = new QLabel(QStringLiteral("Lista różnic"), this);
  label->setObjectName(QStringLiteral("Label1"));
  // The grid starts with no rows, and addRow appends each new one at the bottom, so rows keep the
  // order in which they were added.
  grid_ = new QTableWidget(0, 2, this);
  grid_->setObjectName(QStringLiteral("StringGrid1"));
  grid_->setHorizontalHeaderLabels({QStringLiteral("  Program "), QStringLiteral("  Opis różnic ")});
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setColumnWidth(0, kNumberColumnWidth);
  grid_->setColumnWidth(1, kTextColumnWidth);
  // The minimum width fits both columns side by side, plus the frame on each side and 20 pixels of
  // slack: 80 + 450 + 2 × frame + 20. This keeps the description column from being squeezed.
  grid_->setMinimumWidth(kNumberColumnWidth + kTextColumnWidth + 2 * grid_->frameWidth() + 20);
  auto* close = new QPushButton(QStringLiteral("&Zamknij"), this);
  close->setObjectName(QStringLiteral("Bit_Zamknij"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(grid_);
  layout->addWidget(close, 0, Qt::AlignRight);
}

void TForm_Porownaj_programy::setFirstColumnHeader(const QString& header) {
  // The column must be 0 or 1, because only those two columns got header items in the constructor.
  grid_->horizontalHeaderItem(0)->setText(header);
}

void TForm_Porownaj_programy::addRow(int number, const QString& text) {
  const int row = grid_->rowCount();
  grid_->insertRow(row);
  // "%5d" pads the number to five characters, so 7 becomes "    7"; a longer number keeps all its
  // digits.
  auto* numberItem = new QTableWidgetItem(QString::asprintf("%5d", number));
  numberItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid_->setItem(row, 0, numberItem);
  grid_->setItem(row, 1, new QTableWidgetItem(text));
}

int TForm_Porownaj_programy::rowCount() const { return grid_->rowCount(); }

QString TForm_Porownaj_programy::cellText(int row, int column) const {
  const QTableWidgetItem* item = grid_->item(row, column);
  // A cell without an item gives an empty string instead of failing.
  return item ? item->text() : QString();
}

// As with setFirstColumnHeader, only columns 0 and 1 have header items.
QString TForm_Porownaj_programy::headerText(int column) const { return grid_->horizontalHeaderItem(column)->text(); }

}  // namespace programs
