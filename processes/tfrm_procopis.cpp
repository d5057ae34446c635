/*
 * Manages process names and register entries in a dialog of four stacked pages: names by product
 * id, names by program number, the seven register tables, and an editor for the seven register
 * names. On the product-id page, an external name source replaces the table with a read-only,
 * sorted list. Each editable grid shows an EditableNamesModel over a module dataset. Navigator
 * buttons run dataset steps through storeStep and then resync the model and the selection. In the
 * other direction, followGrid moves the dataset to the row the user selects, and the syncing_ flag
 * keeps the two directions from feeding each other. Closing goes through confirmClose, which
 * settles any row still being edited.
 */
#include "processes/tfrm_procopis.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "common/stationsettings.h"
#include "processes/pdfchooser.h"
#include "processes/tfrm_procopis_grid.h"
#include "shell/storestep.h"
#include "store/module/datamodule1.h"

namespace processes {

using store::Dataset;

namespace {

// The most characters a register name may have, both in the edit fields and when the names are
// saved.
constexpr int kRegisterNameLength = 40;

// True while a row has unsaved changes, either edited or newly inserted.
bool editing(const Dataset& t) { return t.state() == Dataset::State::Edit || t.state() == Dataset::State::Insert; }

}  // namespace

TFrm_procopis::TFrm_procopis(store::TDataModule1& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(QStringLiteral("Frm_procopis"));
  setWindowTitle(QStringLiteral("Lista nazw procesów"));
  // Read once: it decides how the product-id page is built, and whether its status labels and sort
  // box take part.
  external_ = dm_.nameSource.external();
  // Tables not yet open are opened before any model reads them.
  for (Dataset* t : {dm_.Tab_procname.get(), dm_.Tab_procName_prog.get()})
    if (!t->active()) t->open();
  for (auto& t : dm_.Tab_T)
    if (!t->active()) t->open();

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  // Pages are added in enum order, because showPage uses the page value directly as the stack
  // index.
  pages_->addWidget(buildNamesPage(ByProductId));
  pages_->addWidget(buildNamesPage(ByProgramNumber));
  pages_->addWidget(buildRegistersPage());
  pages_->addWidget(buildRegisterNamesPage());

  print_ = new QPushButton(QStringLiteral("Drukuj"), this);
  print_->setObjectName(QStringLiteral("Button_Drukuj"));
  print_->setAutoDefault(false);
  connect(print_, &QPushButton::clicked, this, [this] { printNames(); });
  toPdf_ = new QPushButton(QStringLiteral("Do PDF"), this);
  toPdf_->setObjectName(QStringLiteral("Button_DoPDF"));
  toPdf_->setToolTip(QStringLiteral("Lista nazw do pliku PDF"));
  toPdf_->setAutoDefault(false);
  connect(toPdf_, &QPushButton::clicked, this, [this] { printNamesToPdf(); });
  // The preview is kept, as designed, behind a hidden button.
  auto* preview = new QPushButton(QStringLiteral("&Podgląd"), this);
  preview->setObjectName(QStringLiteral("Button_Podglad"));
  preview->setAutoDefault(false);
  preview->hide();
  connect(preview, &QPushButton::clicked, this, [this] { previewNames(); });
  choosePdf_ = choosePdfFile;
  auto* closeButton = new QPushButton(QStringLiteral("Zamknij"), this);
  closeButton->setObjectName(QStringLiteral("Button_Zamknij"));
  closeButton->setAutoDefault(false);
  // Closing goes through closeEvent, and so through confirmClose.
  connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(preview);
  bottom->addWidget(print_);
  bottom->addWidget(toPdf_);
  bottom->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(bottom);
  resize(520, 420);

  // Cleared in the destructor only while it still points at this window, so a newer window's
  // registration is not undone.
  dm_.processNamesWindow = this;
  // Gives the register grid its model (register 1) before the first page is shown.
  rebuildRegisterList();
  showPage(ByProductId);
}

TFrm_procopis::~TFrm_procopis() {
  if (dm_.processNamesWindow == this) dm_.processNamesWindow = nullptr;
}

Dataset& TFrm_procopis::namesByProductId() const { return *dm_.Tab_procname; }
Dataset& TFrm_procopis::namesByProgram() const { return *dm_.Tab_procName_prog; }
// Register indices 0 to 6 map to the module's tables 1 to 7.
Dataset& TFrm_procopis::registerTable() const { return dm_.Tab(register_ + 1); }

QWidget* TFrm_procopis::buildNamesPage(int page) {
  auto* w = new QWidget;
  w->setObjectName(page == ByProductId ? QStringLiteral("TabSheet1") : QStringLiteral("TabSheet2"));
  auto* grid = new QTableView(w);
  grid->setObjectName(page == ByProductId ? QStringLiteral("DBGrid1") : QStringLiteral("DBGrid2"));
  grid->verticalHeader()->hide();
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grids_[page] = grid;
  auto* top = new QHBoxLayout;

  // The external page gets no navigator, no followGrid link, no sort box and no status bar;
  // models_ stays empty for it, which setSortByName checks.
  if (page == ByProductId && external_) {
    // The external base with its own fields, as the parameters name them.
    const StationSettings& s = dm_.settings();
    auto* model = new QStandardItemModel(0, 2, this);
    model->setHorizontalHeaderLabels(
        {s.text(StationSettings::ExternalIdField), s.text(StationSettings::ExternalNameField)});
    QStringList ids = dm_.nameSource.products()->keys();
    // Sorted as strings, so for example "10" comes before "9".
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
      auto* key = new QStandardItem(id);
      auto* name = new QStandardItem(dm_.nameSource.products()->value(id));
      key->setEditable(false);
      name->setEditable(false);
      model->appendRow({key, name});
    }
    externalModel_ = model;
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  } else {
    Dataset& t = page == ByProductId ? namesByProductId() : namesByProgram();
    const QStringList fields = page == ByProductId
                                   ? QStringList{QStringLiteral("Id_procesu"), QStringLiteral("Nazwaprocesu")}
                                   : QStringList{QStringLiteral("PROGRAM"), QStringLiteral("Nazwaprocesu")};
    auto* model = new EditableNamesModel(t, fields, this);
    model->setTitles(page == ByProductId ? QStringList{QStringLiteral("ID wyrobu"), QStringLiteral("Nazwa procesu")}
                                         : QStringList{QStringLiteral("Program"), QStringLiteral("Nazwa procesu")});
    models_[page] = model;
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, page, &t](const QModelIndex& current) {
              if (current.isValid()) followGrid(page, t, current.row());
            });
    top->addWidget(navigator(page, [&t]() -> Dataset& { return t; }));
  }
  grid->setColumnWidth(0, page == ByProductId ? 84 : 60);
  grid->setColumnWidth(1, page == ByProductId ? 363 : 388);

  if (page == ByProductId) {
    sortByName_ = new QCheckBox(QStringLiteral("sortuj po nazwach"), w);
    sortByName_->setObjectName(QStringLiteral("CheckBox1"));
    sortByName_->setVisible(!external_);
    connect(sortByName_, &QCheckBox::clicked, this, [this](bool checked) {
      // When the change is refused, the box is switched back with its signals blocked, so
      // setSortByName is not called a second time.
      if (!setSortByName(checked)) {
        const QSignalBlocker block(sortByName_);
        sortByName_->setChecked(!checked);
      }
    });
    top->addStretch();
    top->addWidget(sortByName_);
  } else {
    top->addStretch();
  }

  auto* status = new QWidget(w);
  status->setObjectName(page == ByProductId ? QStringLiteral("StatusBar1") : QStringLiteral("StatusBar2"));
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(2, 0, 2, 0);
  position_[page] = new QLabel(QStringLiteral("Pozycja: "), status);
  count_[page] = new QLabel(QStringLiteral("Ilość: "), status);
  for (QLabel* l : {position_[page], count_[page]}) {
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(120);
    statusLayout->addWidget(l);
  }
  statusLayout->addStretch();
  // Hidden only on the external product-id page.
  status->setVisible(!(page == ByProductId && external_));

  auto* layout = new QVBoxLayout(w);
  layout->addLayout(top);
  layout->addWidget(grid);
  layout->addWidget(status);
  return w;
}

QWidget* TFrm_procopis::buildRegistersPage() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("TabSheet3"));
  registerList_ = new QListWidget(w);
  registerList_->setObjectName(QStringLiteral("ListBox1"));
  registerList_->setMaximumHeight(130);
  connect(registerList_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Choosing the register that is already current does nothing.
    if (row >= 0 && row != register_) chooseRegister(row);
  });
  auto* names = new QPushButton(QStringLiteral("Nazwy kartotek..."), w);
  names->setObjectName(QStringLiteral("Button_NazwyKartotek"));
  connect(names, &QPushButton::clicked, this, [this] { openRegisterNames(); });

  auto* grid = new QTableView(w);
  grid->setObjectName(QStringLiteral("DBGrid3"));
  grid->verticalHeader()->hide();
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  grids_[Registers] = grid;

  auto* top = new QHBoxLayout;
  top->addWidget(registerList_);
  top->addWidget(names, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(w);
  layout->addLayout(top);
  // The table is fetched at click time, so the buttons act on whichever register chooseRegister
  // made current last.
  layout->addWidget(navigator(Registers, [this]() -> Dataset& { return registerTable(); }));
  layout->addWidget(grid);
  return w;
}

QWidget* TFrm_procopis::buildRegisterNamesPage() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("TabSheet4"));
  auto* layout = new QVBoxLayout(w);
  for (int i = 0; i < 7; ++i) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("%1).").arg(i + 1), w);
    auto* edit = new QLineEdit(w);
    edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    edit->setMaxLength(kRegisterNameLength);
    // textEdited fires only on typing, so the setText calls in openRegisterNames leave "Zapisz"
    // disabled.
    connect(edit, &QLineEdit::textEdited, this, [this] { saveNames_->setEnabled(true); });
    nameEdits_[i] = edit;
    row->addWidget(label);
    row->addWidget(edit);
    layout->addLayout(row);
  }
  saveNames_ = new QPushButton(QStringLiteral("Zapisz"), w);
  saveNames_->setObjectName(QStringLiteral("Button_Zapisz"));
  saveNames_->setEnabled(false);
  connect(saveNames_, &QPushButton::clicked, this, [this] { saveRegisterNames(); });
  auto* back = new QPushButton(QStringLiteral("Powrót"), w);
  back->setObjectName(QStringLiteral("Button_Powrot"));
  connect(back, &QPushButton::clicked, this, [this] { backToRegisters(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(saveNames_);
  buttons->addWidget(back);
  layout->addLayout(buttons);
  layout->addStretch();
  return w;
}

// Each button runs its step on the table inside storeStep, then refreshes the model's state and
// the selection, whether or not the step failed. models_[index] is read at click time, so a
// replaced register model is followed.
QWidget* TFrm_procopis::navigator(int index, const std::function<Dataset&()>& table) {
  auto* nav = new QWidget(this);
  nav->setObjectName(QStringLiteral("DBNavigator%1").arg(index + 1));
  auto* l = new QHBoxLayout(nav);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(1);
  auto add = [&](const char* name, const QString& text, const QString& hint, std::function<void(Dataset&)> step) {
    auto* b = new QToolButton(nav);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    l->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, index, table, step] {
      shell::storeStep([&] { step(table()); });
      models_[index]->stateChanged();
      showCurrent(index);
    });
  };
  add("nbFirst", QStringLiteral("|<"), QStringLiteral("Pierwszy"), [](Dataset& t) { t.first(); });
  add("nbPrior", QStringLiteral("<"), QStringLiteral("Poprzedni"), [](Dataset& t) { t.prior(); });
  add("nbNext", QStringLiteral(">"), QStringLiteral("Następny"), [](Dataset& t) { t.next(); });
  add("nbLast", QStringLiteral(">|"), QStringLiteral("Ostatni"), [](Dataset& t) { t.last(); });
  add("nbInsert", QStringLiteral("+"), QStringLiteral("Dopisz"), [](Dataset& t) { t.insert(); });
  add("nbDelete", QStringLiteral("-"), QStringLiteral("Usuń"), [](Dataset& t) {
    // The question is asked only when there is a record to delete.
    if (!t.isEmpty() && Dialogs::current().askYesNo(QStringLiteral("Usunąć rekord?"))) t.remove();
  });
  add("nbEdit", QStringLiteral("▲"), QStringLiteral("Popraw"), [](Dataset& t) {
    if (!t.isEmpty()) t.edit();
  });
  add("nbPost", QStringLiteral("✓"), QStringLiteral("Zapisz"), [](Dataset& t) { t.post(); });
  add("nbCancel", QStringLiteral("✗"), QStringLiteral("Anuluj"), [](Dataset& t) { t.cancel(); });
  add("nbRefresh", QStringLiteral("↻"), QStringLiteral("Odśwież"), [](Dataset& t) { t.refresh(); });
  l->addStretch();
  return nav;
}

void TFrm_procopis::followGrid(int index, Dataset& table, int row) {
  // Changes made by showCurrent, or a move onto the row being edited, must not move the table,
  // since moving would leave the edit.
  if (syncing_ || row == models_[index]->editedRow()) return;
  shell::storeStep([&] {
    const int at = table.recNo();
    // recNo is 1-based and the grid row 0-based. For example, grid row 4 with the table at record
    // 2 gives moveBy(3). Without a record number (0 or below) nothing moves.
    if (at > 0 && row + 1 != at) table.moveBy(row + 1 - at);
  });
}

void TFrm_procopis::showCurrent(int index) {
  syncing_ = true;
  const int edited = models_[index]->editedRow();
  // The row being edited takes precedence over the current row, so the selection stays on unsaved
  // input.
  const int row = edited >= 0 ? edited : models_[index]->currentRow();
  if (row >= 0) grids_[index]->selectRow(row);
  syncing_ = false;
}

void TFrm_procopis::showPage(int page) {
  // Out-of-range pages are ignored; printing is offered only on the two names pages.
  if (page < ByProductId || page > RegisterNames) return;
  pages_->setCurrentIndex(page);
  print_->setVisible(page == ByProductId || page == ByProgramNumber);
  toPdf_->setVisible(page == ByProductId || page == ByProgramNumber);
  if (page == ByProductId || page == ByProgramNumber) fillStatus(page);
}

int TFrm_procopis::currentPage() const { return pages_->currentIndex(); }

void TFrm_procopis::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  const int page = currentPage();
  if (page == ByProductId || page == ByProgramNumber) fillStatus(page);
}

void TFrm_procopis::fillStatus(int page) {
  if (page == ByProductId && external_) return;
  Dataset& t = page == ByProductId ? namesByProductId() : namesByProgram();
  setStatus(page, t.recordCount(), t.recNo());
}

void TFrm_procopis::setStatus(int page, qint64 count, qint64 record) {
  Dataset& t = page == ByProductId ? namesByProductId() : namesByProgram();
  // A negative count means the count is unknown: the count label is kept, and emptiness is read
  // from the table. For example, count 0 with record 3 shows "Pozycja: " and "Ilość: 0".
  const bool empty = count == 0 || (count < 0 && t.isEmpty());
  position_[page]->setText(QStringLiteral("Pozycja: ") + (record < 0 || empty ? QString() : QString::number(record)));
  if (count >= 0) count_[page]->setText(QStringLiteral("Ilość: ") + QString::number(count));
}

QStringList TFrm_procopis::statusTexts(int page) const {
  if (page != ByProductId && page != ByProgramNumber) return {};
  return {position_[page]->text(), count_[page]->text()};
}

bool TFrm_procopis::event(QEvent* e) {
  // The message carries the count in wParam and the record number in lParam.
  if (const PostedMessage* posted = PostedMessage::of(e)) {
    const PostedMessage& m = *posted;
    switch (m.message) {
      case msg::ProcessNamesChanged:
      case msg::ProcessNamesScrolled:
        // Consumed but not shown while the external source replaces the table.
        if (!external_) setStatus(ByProductId, m.wParam, m.lParam);
        return true;
      case msg::ProgramNamesChanged:
      case msg::ProgramNamesScrolled:
        setStatus(ByProgramNumber, m.wParam, m.lParam);
        return true;
      default:
        break;
    }
  }
  return QDialog::event(e);
}

bool TFrm_procopis::setSortByName(bool byName) {
  Dataset& t = namesByProductId();
  // Answering "No" returns false with the order and the edit untouched. After "Yes", a failed post
  // drops the input, reports the error and still goes on to change the order.
  if (editing(t)) {
    // Changing the order leaves the record; the person decides what
    // becomes of what was typed. Not saving keeps it open and the order
    // as it was, so nothing typed is lost unasked.
    if (!Dialogs::current().askYesNo(QStringLiteral("Zapisać zmianę ?"))) return false;
    try {
      t.post();
    } catch (const store::StoreError&) {
      t.cancel();
      Dialogs::current().error(QStringLiteral("Wystąpił błąd zapisu !"));
    }
  }
  const bool ok = shell::storeStep([&] { t.setIndexName(byName ? QStringLiteral("ind_name") : QString()); });
  // The box is brought into line with the outcome: checked as requested when the order changed,
  // and left as before when it failed.
  if (sortByName_ && sortByName_->isChecked() != byName) {
    const QSignalBlocker block(sortByName_);
    sortByName_->setChecked(ok ? byName : !byName);
  }
  if (models_[ByProductId]) {
    models_[ByProductId]->stateChanged();
    showCurrent(ByProductId);
  }
  return ok;
}

void TFrm_procopis::rebuildRegisterList() {
  // Signals are blocked so that clearing and refilling the list does not call chooseRegister;
  // register 1 is then chosen explicitly.
  const QSignalBlocker block(registerList_);
  registerList_->clear();
  registerList_->addItems(registerEntries());
  chooseRegister(0);
}

QStringList TFrm_procopis::registerEntries() const {
  QStringList entries;
  for (int i = 0; i < 7; ++i) {
    const QString name = dm_.settings().text(StationSettings::RegisterNames, i);
    // The number is right-aligned to two places, for example " 1".
    const QString number = QStringLiteral("%1").arg(i + 1, 2);
    entries.append(name.isEmpty() ? number + QStringLiteral(". --------------------- ")
                                  : number + QStringLiteral(". ") + name);
  }
  return entries;
}

void TFrm_procopis::chooseRegister(int index) {
  if (index < 0 || index > 6) return;
  register_ = index;
  {
    const QSignalBlocker block(registerList_);
    registerList_->setCurrentRow(index);
  }
  Dataset& t = registerTable();
  auto* old = models_[Registers];
  // A new model per register; the grid is switched to it before the old one is deleted, so the
  // grid never points at a deleted model.
  auto* model = new EditableNamesModel(t, {QStringLiteral("Id"), QStringLiteral("Opis")}, this);
  model->setTitles({QStringLiteral("ID"), QStringLiteral("Opis")});
  models_[Registers] = model;
  QTableView* grid = grids_[Registers];
  grid->setModel(model);
  delete old;
  grid->setColumnWidth(0, 84);
  grid->setColumnWidth(1, 363);
  // setModel gives the grid a new selection model, so the row link is connected again for the new
  // table.
  connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this, &t](const QModelIndex& current) {
            if (current.isValid()) followGrid(Registers, t, current.row());
          });
  showCurrent(Registers);
}

void TFrm_procopis::openRegisterNames() {
  for (int i = 0; i < 7; ++i) nameEdits_[i]->setText(dm_.settings().text(StationSettings::RegisterNames, i));
  saveNames_->setEnabled(false);
  showPage(RegisterNames);
}

void TFrm_procopis::saveRegisterNames() {
  for (int i = 0; i < 7; ++i)
    dm_.settings().setText(StationSettings::RegisterNames, nameEdits_[i]->text().left(kRegisterNameLength), i);
  saveNames_->setEnabled(false);
}

bool TFrm_procopis::registerNamesUnsaved() const { return saveNames_->isEnabled(); }

void TFrm_procopis::backToRegisters() {
  // Unsaved names are saved without asking; rebuilding the list then shows them, and makes
  // register 1 current again.
  if (registerNamesUnsaved()) saveRegisterNames();
  showPage(Registers);
  rebuildRegisterList();
}

bool TFrm_procopis::confirmClose() {
  // The product-id names, the program names and then every register table are checked in that
  // order; each one being edited gets its own question.
  std::vector<Dataset*> tables{&namesByProductId(), &namesByProgram()};
  for (auto& t : dm_.Tab_T) tables.push_back(t.get());
  for (Dataset* t : tables) {
    if (!editing(*t)) continue;
    switch (Dialogs::current().askYesNoCancel(QStringLiteral("Czy chcesz zapisać zmiany ?"))) {
      case Dialogs::Answer::Yes:
        // A row the table refuses stays open, with the table's text shown.
        if (!shell::storeStep([t] { t->post(); })) return false;
        break;
      case Dialogs::Answer::Cancel:
        // Tables settled before "Cancel" stay posted or cancelled.
        return false;
      default:
        t->cancel();
        break;
    }
  }
  // Register names are saved without a question once every table is settled.
  if (registerNamesUnsaved()) saveRegisterNames();
  for (auto* m : models_)
    if (m) m->stateChanged();
  return true;
}

void TFrm_procopis::closeEvent(QCloseEvent* e) {
  if (confirmClose())
    e->accept();
  else
    e->ignore();
}

// Escape and other rejections also go through confirmClose.
void TFrm_procopis::reject() {
  if (confirmClose()) QDialog::reject();
}

}  // namespace processes
