/*
 * Shows the event log in a read-only table. The log is read through the database in a single query
 * that joins each event code to its text. The constructor loads at once, so the grid is filled
 * before it is shown. A second, hidden button reports the row counts of two tables through
 * infoText.
 */
#include "shell/tfrmdiags.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "store/engine/database.h"
#include "store/engine/sqlvalue.h"

namespace shell {

// The model and the grid are children of the dialog, which owns them and deletes them with itself.
TFrmDiags::TFrmDiags(store::Database& db, QWidget* parent, int what)
    : QDialog(parent), db_(db), model_(new QStandardItemModel(this)), grid_(new QTableView(this)) {
  setObjectName(QStringLiteral("FrmDiags"));
  setWindowTitle(QStringLiteral("Diagnostyka"));
  model_->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Opis czynności"), QStringLiteral("Status"),
                                     QStringLiteral("Dodatkowa informacja")});
  grid_->setObjectName(QStringLiteral("DBGrid1"));
  grid_->setModel(model_);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->verticalHeader()->setVisible(false);

  auto* close = new QPushButton(QStringLiteral("&Zamknij"), this);
  close->setObjectName(QStringLiteral("bt_Zamknij"));
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  auto* info = new QPushButton(QStringLiteral("Info"), this);
  info->setObjectName(QStringLiteral("bt_Info"));
  // Hidden from the start, so the counts are reached only by calling showInfo or by showing this
  // button from code.
  info->setVisible(false);
  connect(info, &QPushButton::clicked, this, &TFrmDiags::showInfo);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(info);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
  resize(640, 400);

  load(what);
  // The column widths are set after loading, so the date column fits the dates actually read.
  grid_->resizeColumnToContents(0);
  grid_->setColumnWidth(1, 300);
}

void TFrmDiags::load(int what) {
  // Old rows are removed first, so calling load again replaces the list and does not add to it.
  model_->removeRows(0, model_->rowCount());
  // With what = 0 this selects codes equal to 0 or above 999; with what = 5, codes equal to 5 or
  // above 1004. Rows come in time order. The LEFT JOIN keeps entries that have no text in MESS and
  // leaves their description empty.
  db_.each(QStringLiteral("SELECT C.\"dt\", D.\"TEKST\", C.\"st\", C.\"Kto\" FROM \"ev_prog\" C "
                          "LEFT JOIN \"MESS\" D ON C.\"ev\" = D.\"ID\" "
                          "WHERE (C.\"ev\" = ?) OR (C.\"ev\" - 999 > ?) ORDER BY C.\"dt\""),
           {what, what}, [this](const QSqlQuery& q) {
             // A date that cannot be read gives an empty cell, and the row is still kept.
             const auto when = store::sqlvalue::timestamp(q.value(0));
             QList<QStandardItem*> row;
             row << new QStandardItem(when ? when->dateTimeText() : QString())
                 << new QStandardItem(q.value(1).toString()) << new QStandardItem(q.value(2).toString())
                 << new QStandardItem(q.value(3).toString());
             model_->appendRow(row);
           });
}

QString TFrmDiags::infoText() {
  // The table name is spliced into the query text and not bound, so only the literal names below
  // are passed.
  const auto count = [this](const char* table) {
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))).toLongLong();
  };
  // Lines end in "\r\n", and the padding in the second label lines up the two equals signs.
  return QStringLiteral("Liczba procesów = ") + QString::number(count("pro_main")) + QStringLiteral("\r\n") +
         QStringLiteral("Liczba próbek   = ") + QString::number(count("pro_data")) + QStringLiteral("\r\n");
}

void TFrmDiags::showInfo() { Dialogs::current().information(infoText()); }

}  // namespace shell
