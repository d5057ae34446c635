/*
 * The process list dialog: a grid over the main process table on top, a grid over the samples
 * table below, a wrapping button bar and a vertical splitter. Choosing a row in the grid moves the
 * dataset's record, and the navigator buttons move the dataset and then reselect the grid row;
 * syncing_ keeps the two directions from feeding each other. Sample column titles, visibility and
 * widths come from the controller type in followController, which a posted ProcessScrolled message
 * also triggers. Cell backgrounds mark the ordering column and whether the filter is on. The
 * window registers itself in the data module and unregisters on destruction.
 */
#include "processes/tfrm_procesy.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "processes/tform_filtr_procesow.h"
#include "processes/tfrm_uwagi.h"
#include "shell/flowlayout.h"
#include "shell/session.h"
#include "store/engine/datasetmodel.h"
#include "store/module/datamodule1.h"
#include "store/module/samplecolumns.h"

namespace processes {

const QColor TFrm_procesy::kOrderColour = QColor(240, 251, 255);
const QColor TFrm_procesy::kFilterColour = QColor(Qt::yellow);

namespace {

// Columns 7 to 13 hold T1 to T7 and are hidden in the grid.
constexpr int kRegisterColumn = 7;  // T1; T2..T7 follow

// The process grid's cells on the background of their column.
class ProcessCellDelegate final : public QStyledItemDelegate {
 public:
  explicit ProcessCellDelegate(TFrm_procesy* window) : QStyledItemDelegate(window), window_(window) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Each process cell gets its column's background from the window, which marks the ordering
    // column and the filter state.
    option->backgroundBrush = window_->processColumnColour(index.column());
  }

 private:
  TFrm_procesy* window_;
};

// The sample grid's cells, with the values it hides left out (drawn as the
// cell's background, selected or not).
class SampleCellDelegate final : public QStyledItemDelegate {
 public:
  explicit SampleCellDelegate(TFrm_procesy* window) : QStyledItemDelegate(window), window_(window) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // A hidden value's text is cleared but the cell is still painted, so only its background
    // (selected or not) shows.
    if (window_->sampleCellHidden(index.row(), index.column())) option->text.clear();
  }

 private:
  TFrm_procesy* window_;
};

// A column's width as designed, widened where this font needs more room for
// its title or its widest value (a date and time must not be cut short).
int fitted(const QTableView* grid, int width, const QString& title, const QString& widest = {}) {
  const QFontMetrics fm(grid->font());
  // 12 pixels of padding go to the title and the sample text. Example: a designed width of 80 with
  // a title 95 px wide gives 107, and an empty `widest` measures 0 and never wins.
  return std::max({width, fm.horizontalAdvance(title) + 12, fm.horizontalAdvance(widest) + 12});
}

QString widestOf(const QString& field) {
  // The sample text is chosen from the field name: Data* fields and KoniecDT reserve a full date
  // and time, Czas fields a time, and Id_procesu eight digits. Any other field gets no sample
  // text.
  if (field.startsWith(QLatin1String("Data"), Qt::CaseInsensitive) || field == QLatin1String("KoniecDT"))
    return QStringLiteral("2024-12-31 23:59:59");
  if (field.contains(QLatin1String("Czas"), Qt::CaseInsensitive)) return QStringLiteral("00:00:00");
  if (field == QLatin1String("Id_procesu")) return QStringLiteral("88888888");
  return {};
}

QTableView* readOnlyGrid(QWidget* parent, const char* name) {
  auto* g = new QTableView(parent);
  g->setObjectName(QLatin1String(name));
  // One whole row is selected at a time, cells are never edited and rows are 20 px high.
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(20);
  g->setMinimumHeight(20);
  return g;
}

}  // namespace

TFrm_procesy::TFrm_procesy(shell::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), dm_(*session.dataModule) {
  setObjectName(QStringLiteral("Frm_procesy"));
  setWindowTitle(QStringLiteral("Lista procesów"));
  setMinimumSize(600, 300);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  // Both tables are opened before the models are built over them.
  for (auto* t : {dm_.Tab_procmain.get(), dm_.Tab_procdata.get()})
    if (!t->active()) t->open();
  // Proposes the file under the session's path and returns the chosen path, empty when the dialog
  // is cancelled.
  chooseFile_ = [this](QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Eksport CSV"), session_.filePath(suggested),
                                        QStringLiteral("Pliki CSV (*.csv)"));
  };
  buildLayout();
  // The filter and notes dialogs are made once, as children of this window, and reused.
  filter_ = new TForm_Filtr_procesow(this);
  notes_ = new TFrm_Uwagi(*dm_.Tab_procmain, this);
  // The data module keeps a pointer to this window, which the destructor clears only while it
  // still points here.
  dm_.processListWindow = this;
  loadLayout();
}

TFrm_procesy::~TFrm_procesy() {
  if (dm_.processListWindow == this) dm_.processListWindow = nullptr;
  dm_.Tab_procmain->checkBrowseMode();
}

void TFrm_procesy::buildLayout() {
  // The model has 14 columns: seven shown, then the seven T columns hidden below.
  model_ = new store::DatasetModel(
      *dm_.Tab_procmain,
      {QStringLiteral("Lp"), QStringLiteral("DataGodzina"), QStringLiteral("Id_procesu"),
       QStringLiteral("nazwa_procesu"), QStringLiteral("NrProgramu"), QStringLiteral("Nazwa_sterownika"),
       QStringLiteral("KoniecDT"), QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"),
       QStringLiteral("T4"), QStringLiteral("T5"), QStringLiteral("T6"), QStringLiteral("T7")},
      this);
  grid_ = readOnlyGrid(this, "DBGrid1");
  grid_->setModel(model_);
  grid_->setItemDelegate(new ProcessCellDelegate(this));
  setProcessWidths(kOpeningWidths);
  for (int c = kRegisterColumn; c < kRegisterColumn + 7; ++c) grid_->setColumnHidden(c, true);
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrm_procesy::orderBy);
  connect(grid_, &QTableView::doubleClicked, this, &TFrm_procesy::openNotes);
  // When the grid's current row changes, the dataset moves to it. An invalid index, as when the
  // row is cleared, does nothing.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (current.isValid()) followGrid(current.row());
  });
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("PopupMenu1"));
  auto* printList = menu->addAction(QStringLiteral("drukuj skróconą listę procesów"));
  printList->setObjectName(QStringLiteral("Action_DrukujListe"));
  connect(printList, &QAction::triggered, this, [this] { printShortListOnPaper(); });
  auto* listToPdf = menu->addAction(QStringLiteral("zapisz skróconą listę procesów do PDF"));
  listToPdf->setObjectName(QStringLiteral("Action_ListaDoPDF"));
  connect(listToPdf, &QAction::triggered, this, [this] { printShortListToPdf(); });
  for (QAction* a : {printList, listToPdf}) a->setEnabled(false);  // until prepare() finds the printout
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& at) { menu->popup(grid_->viewport()->mapToGlobal(at)); });

  sampleModel_ = new store::DatasetModel(*dm_.Tab_procdata, store::sampleColumnFields(), this);
  sampleModel_->setTitles(QStringList(store::kSampleColumnCount, QString()));
  samples_ = readOnlyGrid(this, "DBGrid2");
  samples_->setModel(sampleModel_);
  samples_->setItemDelegate(new SampleCellDelegate(this));

  auto button = [this](const char* name, const QString& text, auto action) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, action);
    return b;
  };
  controllers_ = new QComboBox(this);
  controllers_->setObjectName(QStringLiteral("ComboBox_Sterownik"));
  controllers_->setMinimumContentsLength(16);
  connect(controllers_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // While choosing_ is set, index changes made by the code are ignored instead of choosing a
    // controller again.
    if (!choosing_) chooseController(index);
  });
  auto* chart = button("Button_Wykres", QStringLiteral("Wykres"), [this] {
    if (openChart) openChart(this);
  });
  chart->setEnabled(false);  // until prepare() finds the chart
  auto* notes = button("Button_Uwaga", QStringLiteral("Uwaga"), [this] { openNotes(); });
  auto* filter = button("Button_Filtr", QStringLiteral("Filtr"), [this] { openFilter(); });
  auto* print = button("Button_Drukuj", QStringLiteral("Drukuj"), [this] { printProcessOnPaper(); });
  auto* toPdf = button("Button_DoPDF", QStringLiteral("Do PDF"), [this] { printProcessToPdf(); });
  toPdf->setToolTip(QStringLiteral("Wydruk wybranego procesu do pliku PDF"));
  for (QPushButton* b : {print, toPdf}) b->setEnabled(false);  // until prepare() finds the printout
  settingsButton_ = button("Button_Ustaw", QStringLiteral("Ustaw"), [this] {
    if (openChartSettings && chartSettingsAllowed()) openChartSettings(this);
  });
  auto* defaults = button("Button_Domyslny", QStringLiteral("Domyślny"), [this] { restoreDefaultLayout(); });
  auto* exportList = button("Button_EksportListy", QStringLiteral("Eksport CSV"), [this] { exportListCsv(); });
  exportList->setToolTip(QStringLiteral("Lista procesów (z filtrem) do pliku CSV"));
  delete_ = button("Button_Usun", QStringLiteral("Usuń proces"), [this] { deleteCurrent(); });
  delete_->hide();
  auto* closeButton = button("Button_Zamknij", QStringLiteral("Zamknij"), [this] { accept(); });

  auto* navigator = new QWidget(this);
  navigator->setObjectName(QStringLiteral("DBNavigator1"));
  auto* navLayout = new QHBoxLayout(navigator);
  navLayout->setContentsMargins(0, 0, 0, 0);
  navLayout->setSpacing(0);
  store::Dataset& t = *dm_.Tab_procmain;
  auto navButton = [&](const char* name, const QString& text, const QString& tip, std::function<void()> action) {
    auto* b = new QToolButton(navigator);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip);
    navLayout->addWidget(b);
    // Each navigator button runs its dataset step and then showCurrent, so the grid selects the
    // record the dataset moved to.
    connect(b, &QToolButton::clicked, this, [this, action] {
      action();
      showCurrent();
    });
  };
  navButton("nbFirst", QStringLiteral("|<"), QStringLiteral("Pierwszy"), [&t] { t.first(); });
  navButton("nbPrior", QStringLiteral("<"), QStringLiteral("Poprzedni"), [&t] { t.prior(); });
  navButton("nbNext", QStringLiteral(">"), QStringLiteral("Następny"), [&t] { t.next(); });
  navButton("nbLast", QStringLiteral(">|"), QStringLiteral("Ostatni"), [&t] { t.last(); });
  navButton("nbPost", QStringLiteral("✓"), QStringLiteral("Zapisz"), [&t] {
    // Post only runs in Edit state, so pressing it on an unedited record does nothing.
    if (t.state() == store::Dataset::State::Edit) t.post();
  });
  navButton("nbCancel", QStringLiteral("✗"), QStringLiteral("Anuluj"), [&t] { t.cancel(); });
  navButton("nbRefresh", QStringLiteral("↻"), QStringLiteral("Odśwież"), [this, &t] {
    // After refreshing the dataset, the model is reloaded so the grid shows the refreshed rows.
    t.refresh();
    model_->reload();
  });

  // The bar wraps onto a second row when the window is narrower than its
  // controls (the default size is): each keeps its full size.
  auto* top = new shell::FlowLayout;
  auto* choice = new QWidget(this);
  auto* choiceLayout = new QHBoxLayout(choice);
  choiceLayout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("Sterownik"), choice);
  label->setObjectName(QStringLiteral("Label1"));
  choiceLayout->addWidget(label);
  choiceLayout->addWidget(controllers_);
  top->addWidget(choice);
  for (QWidget* w :
       {static_cast<QWidget*>(chart), static_cast<QWidget*>(notes), static_cast<QWidget*>(filter),
        static_cast<QWidget*>(print), static_cast<QWidget*>(toPdf), static_cast<QWidget*>(settingsButton_),
        static_cast<QWidget*>(defaults), static_cast<QWidget*>(exportList), static_cast<QWidget*>(delete_)})
    top->addWidget(w);
  top->addWidget(navigator);
  // The close button is kept apart from the flowing controls on the right.
  top->addRightWidget(closeButton);

  bottom_ = new QWidget(this);
  bottom_->setObjectName(QStringLiteral("Panel2"));
  bottom_->setMinimumHeight(20);
  auto* exportSamples = new QPushButton(QStringLiteral("Eksport CSV"), bottom_);
  exportSamples->setObjectName(QStringLiteral("Button_EksportProbek"));
  exportSamples->setToolTip(QStringLiteral("Próbki wybranego procesu do pliku CSV"));
  exportSamples->setAutoDefault(false);
  connect(exportSamples, &QPushButton::clicked, this, [this] { exportSamplesCsv(); });
  auto* status = new QStatusBar(bottom_);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setSizeGripEnabled(false);
  auto* panel1 = new QLabel(status);
  panel1->setFixedWidth(100);
  auto* panel2 = new QLabel(status);
  panel2->setFixedWidth(50);
  status->addWidget(panel1);
  status->addWidget(panel2);
  status->addPermanentWidget(exportSamples);
  auto* bottomLayout = new QVBoxLayout(bottom_);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->setSpacing(0);
  bottomLayout->addWidget(samples_, 1);
  bottomLayout->addWidget(status);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("Splitter1"));
  // Neither pane can be collapsed to nothing, and stretch factor 1 gives extra height to the
  // process grid.
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(grid_);
  splitter_->addWidget(bottom_);
  splitter_->setStretchFactor(0, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top);
  layout->addWidget(splitter_, 1);
  resize(900, 600);
  // The splitter sizes are set after the window is resized, starting with a 400:200 split.
  splitter_->setSizes({400, 200});
}

bool TFrm_procesy::event(QEvent* e) {
  // Every posted message is consumed here. Only ProcessScrolled with a positive lParam acts, and
  // that lParam is used as a controller id.
  if (const PostedMessage* m = PostedMessage::of(e)) {
    if (m->message == msg::ProcessScrolled && m->lParam > 0) followController(static_cast<int>(m->lParam));
    return true;
  }
  return QDialog::event(e);
}

void TFrm_procesy::showEvent(QShowEvent* e) {
  // prepare() runs before each show, not only the first.
  prepare();
  QDialog::showEvent(e);
}

void TFrm_procesy::keyPressEvent(QKeyEvent* e) {
  // F10 shows or hides the delete button, which starts hidden; the key does not reach QDialog.
  if (e->key() == Qt::Key_F10) {
    toggleDeleteButton();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFrm_procesy::done(int result) {
  // done() runs for accept, reject and close alike, so the layout is saved however the window
  // ends.
  saveLayout();
  dm_.Tab_procmain->checkBrowseMode();
  QDialog::done(result);
}

void TFrm_procesy::followGrid(int row) {
  // Does nothing while showCurrent is selecting a row. recNo counts from 1 and rows from 0, so
  // with recNo 3 and row 5 the dataset moves by 3 to record 6. A recNo of 0 or less moves nothing.
  if (syncing_) return;
  store::Dataset& t = *dm_.Tab_procmain;
  const int at = t.recNo();
  if (at > 0 && row + 1 != at) t.moveBy(row + 1 - at);
}

void TFrm_procesy::showCurrent() {
  // syncing_ is held while selecting so the current-row signal does not move the dataset back
  // through followGrid.
  syncing_ = true;
  const int row = model_->currentRow();
  if (row >= 0) {
    grid_->selectRow(row);
    grid_->scrollTo(model_->index(row, 0));
  }
  syncing_ = false;
}

void TFrm_procesy::followController(int controller) {
  // Looks up the controller's type and the smoke label from settings (or its default) to build the
  // sample column set.
  setSampleColumns(
      store::sampleColumnsOfType(dm_.ControllerTypeById(controller), dm_.settings().smokeLabelOrDefault()));
}

void TFrm_procesy::setSampleColumns(const store::SampleColumns& columns) {
  sampleColumns_ = columns;
  QStringList titles;
  for (int c = 0; c < store::kSampleColumnCount; ++c) {
    const store::SampleColumn& col = columns[static_cast<std::size_t>(c)];
    titles.append(col.title);
    samples_->setColumnHidden(c, !col.shown());
    // Only shown columns get a width, fitted to their title and typical value.
    if (col.shown()) samples_->setColumnWidth(c, fitted(samples_, col.width, col.title, widestOf(col.field)));
  }
  sampleModel_->setTitles(titles);
  // The header is told that every title changed, so it reads the new ones.
  emit sampleModel_->headerDataChanged(Qt::Horizontal, 0, store::kSampleColumnCount - 1);
}

void TFrm_procesy::setProcessWidths(const std::array<int, 7>& widths) {
  // The titles are built once and kept for the rest of the run. Only the first seven (visible)
  // columns get widths.
  static const QStringList titles = store::processListTitles();
  for (int c = 0; c < 7; ++c) {
    const QString field = model_->columns()[c];
    // The chambers are told apart by their names' ends ("Wędzarnia 1",
    // "Wędzarnia 2"): the column takes the widest name there is.
    const QString widest = field == QLatin1String("Nazwa_sterownika") ? widestControllerName() : widestOf(field);
    grid_->setColumnWidth(c, fitted(grid_, widths[static_cast<std::size_t>(c)], titles[c], widest));
  }
}

// Picks the name with the most pixels in the grid's font, not the most characters, and queries the
// logger table on each call. An empty table gives an empty string.
QString TFrm_procesy::widestControllerName() const {
  const QFontMetrics fm(grid_->font());
  QString widest;
  int most = 0;
  QSqlQuery q = dm_.database().exec(QStringLiteral("SELECT \"NazwaSterow\" FROM \"logger\""));
  while (q.next()) {
    const QString name = q.value(0).toString();
    if (const int w = fm.horizontalAdvance(name); w > most) {
      most = w;
      widest = name;
    }
  }
  return widest;
}

void TFrm_procesy::setSampleWidth(int column, int width) {
  // `column` must lie within the sample column set, since it indexes sampleColumns_ unchecked.
  const store::SampleColumn& col = sampleColumns_[static_cast<std::size_t>(column)];
  samples_->setColumnWidth(column, fitted(samples_, width, col.title, widestOf(col.field)));
}

bool TFrm_procesy::sampleCellHidden(int row, int column) const {
  // A column outside the model is never hidden.
  if (column < 0 || column >= sampleModel_->columns().size()) return false;
  const QString field = sampleModel_->columns()[column];
  const QVariant value = sampleModel_->data(sampleModel_->index(row, column), Qt::EditRole);
  // The decision uses the raw edit value, turned into text by the field's kind, not the displayed
  // text.
  return store::sampleValueHidden(field, store::fieldText(dm_.Tab_procdata->fieldRef(field).kind, value));
}

QColor TFrm_procesy::gridColour() const { return dm_.processFilter.active ? kFilterColour : QColor(Qt::white); }

QColor TFrm_procesy::processColumnColour(int column) const {
  // An empty index name means ordering by Lp, so column 0 is highlighted. Any named index
  // highlights column 1 instead.
  const bool byNumber = dm_.Tab_procmain->indexName().isEmpty();
  if ((column == 0 && byNumber) || (column == 1 && !byNumber)) return kOrderColour;
  return gridColour();
}

void TFrm_procesy::paintFilterState() {
  for (QTableView* g : {grid_, samples_}) {
    QPalette p = g->palette();
    // The Base colour of both grids shows the filter state, and each viewport is redrawn right
    // away.
    p.setColor(QPalette::Base, gridColour());
    g->setPalette(p);
    g->viewport()->update();
  }
}

}  // namespace processes
