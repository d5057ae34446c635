/*
 * Shows the controller table Tab_logger in a read-only grid built on a DatasetModel, with
 * navigator buttons that move the dataset's cursor, and sends every edit, insert included, through
 * a TFrm_UstawSterow window. The dataset cursor is the only position. A click in the grid moves it
 * through followGrid. After each navigator action or settings window, showCurrent selects the
 * model's current row in the grid. The syncing_ flag keeps the two from feeding back: the
 * currentRowChanged signal raised by showCurrent's own selection is ignored by followGrid.
 */
#include "controllers/tfrm_listasterow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "controllers/tfrm_ustawsterow.h"
#include "shell/storestep.h"
#include "store/engine/datasetmodel.h"
#include "store/module/datamodule1.h"

namespace controllers {

TFrm_ListaSterow::TFrm_ListaSterow(store::TDataModule1& dm, int level, QWidget* parent)
    : QDialog(parent), dm_(dm), level_(level) {
  setObjectName(QStringLiteral("Frm_ListaSterow"));
  setWindowTitle(QStringLiteral("Lista Sterowników"));
  store::Dataset& t = *dm_.Tab_logger;
  // The table is opened here if it is not open yet, because the model and the first showCurrent
  // read it straight away.
  if (!t.active()) t.open();
  model_ = new store::DatasetModel(t,
                                   {QStringLiteral("NazwaSterow"), QStringLiteral("Typ"), QStringLiteral("Com"),
                                    QStringLiteral("Vtrans"), QStringLiteral("Adres485")},
                                   this);
  model_->setTitles({QStringLiteral("Nazwa sterownika"), QStringLiteral("Typ sterownika"), QStringLiteral("COM"),
                     QStringLiteral("Prędkość trans."), QStringLiteral("Adr.RS-485")});
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("DBGrid1"));
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->horizontalHeader()->setStretchLastSection(true);
  // The widths follow the order of the five fields given to the model; the last column also
  // stretches with the window.
  const int widths[] = {200, 130, 60, 110, 90};
  for (int c = 0; c < 5; ++c) grid_->setColumnWidth(c, widths[c]);
  grid_->verticalHeader()->hide();
  // The filter lets eventFilter take Enter and Return before the table view handles them.
  grid_->installEventFilter(this);
  connect(grid_, &QTableView::doubleClicked, this, [this] { editCurrent(); });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (current.isValid()) followGrid(current.row());
  });

  auto* navigator = new QWidget(this);
  navigator->setObjectName(QStringLiteral("DBNavigator1"));
  auto* navLayout = new QHBoxLayout(navigator);
  navLayout->setContentsMargins(0, 0, 0, 0);
  auto navButton = [&](const char* name, const QString& text, const QString& tip, auto action) {
    auto* b = new QToolButton(navigator);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip);
    navLayout->addWidget(b);
    connect(b, &QToolButton::clicked, this, action);
  };
  navButton("nbFirst", QStringLiteral("|<"), QStringLiteral("Pierwszy"), [this] {
    dm_.Tab_logger->first();
    showCurrent();
  });
  navButton("nbPrior", QStringLiteral("<"), QStringLiteral("Poprzedni"), [this] {
    dm_.Tab_logger->prior();
    showCurrent();
  });
  navButton("nbNext", QStringLiteral(">"), QStringLiteral("Następny"), [this] {
    dm_.Tab_logger->next();
    showCurrent();
  });
  navButton("nbLast", QStringLiteral(">|"), QStringLiteral("Ostatni"), [this] {
    dm_.Tab_logger->last();
    showCurrent();
  });
  navButton("nbInsert", QStringLiteral("+"), QStringLiteral("Dopisz"), [this] { insertController(); });
  navButton("nbDelete", QStringLiteral("-"), QStringLiteral("Usuń"), [this] { deleteCurrent(); });
  navButton("nbRefresh", QStringLiteral("↻"), QStringLiteral("Odśwież"), [this] {
    dm_.Tab_logger->refresh();
    showCurrent();
  });
  navLayout->addStretch();

  auto* edit = new QPushButton(QStringLiteral("Popraw"), this);
  edit->setObjectName(QStringLiteral("Button_Popraw"));
  // The button is created hidden, so editing from this window goes through a double click or
  // Enter. Its clicked signal is still connected.
  edit->hide();
  connect(edit, &QPushButton::clicked, this, [this] { editCurrent(); });
  auto* closeButton = new QPushButton(QStringLiteral("Zamknij"), this);
  closeButton->setObjectName(QStringLiteral("Button_Zamknij"));
  // With auto-default off, pressing Enter in the dialog does not press "Zamknij" and close the
  // list.
  closeButton->setAutoDefault(false);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* insertKey = new QShortcut(QKeySequence(Qt::Key_Insert), this);
  connect(insertKey, &QShortcut::activated, this, [this] { insertController(); });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(navigator);
  bottom->addStretch();
  bottom->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(bottom);
  resize(640, 360);
  // On opening, the grid selects the record the dataset already stands on.
  showCurrent();
}

// The destructor calls checkBrowseMode on the table as the list goes away.
TFrm_ListaSterow::~TFrm_ListaSterow() { dm_.Tab_logger->checkBrowseMode(); }

// Rows are 0-based and recNo is 1-based, so with recNo 5 a click on row 2 moves the cursor by 2 +
// 1 - 5 = -2. Nothing moves while syncing_ is set or when recNo is not positive.
void TFrm_ListaSterow::followGrid(int row) {
  if (syncing_) return;
  store::Dataset& t = *dm_.Tab_logger;
  const int at = t.recNo();
  if (at > 0 && row + 1 != at) t.moveBy(row + 1 - at);
}

void TFrm_ListaSterow::showCurrent() {
  syncing_ = true;
  // A negative row from the model leaves the grid's selection as it is.
  const int row = model_->currentRow();
  if (row >= 0) grid_->selectRow(row);
  syncing_ = false;
}

bool TFrm_ListaSterow::editCurrent() {
  // On an empty table the user is pointed to inserting instead, and no settings window opens.
  if (dm_.Tab_logger->isEmpty()) {
    Dialogs::current().information(QStringLiteral("lista sterowników jest pusta, dopisz nowy sterownik"));
    return false;
  }
  openSettings();
  return true;
}

void TFrm_ListaSterow::insertController() {
  // The settings window opens only when storeStep reports that the insert went through.
  if (shell::storeStep([this] { dm_.Tab_logger->insert(); })) openSettings();
}

bool TFrm_ListaSterow::deleteCurrent() {
  store::Dataset& t = *dm_.Tab_logger;
  // Nothing is removed on an empty table or when the answer is No.
  if (t.isEmpty() || !Dialogs::current().askYesNo(QStringLiteral("Usunąć rekord?"))) return false;
  if (!shell::storeStep([&t] { t.remove(); })) return false;
  showCurrent();
  return true;
}

void TFrm_ListaSterow::openSettings() {
  {
    // The settings window lives in its own block, so it is destroyed before showCurrent selects
    // the record it left the cursor on.
    TFrm_UstawSterow settings(dm_, level_, this);
    // When runSettings is set, it drives the window; otherwise the window runs modally through
    // exec.
    if (runSettings)
      runSettings(settings);
    else
      settings.exec();
  }
  showCurrent();
}

bool TFrm_ListaSterow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == grid_ && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Enter and Return in the grid open the current record's settings and are consumed; every
    // other event goes on to QDialog.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      editCurrent();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace controllers
