/*
 * The archiver's single window. Five tab pages (settings, copied files, tables, a condition
 * editor, run progress) sit beside a panel with the close, save and run buttons. settings_ is
 * loaded from settingsPath_, copied to the widgets by fill(), read back by edited() and written by
 * save(). The conditions never have widgets of their own: the grid edits them and
 * backFromConditions stores them in settings_.conditions. startRun plans the run and starts
 * runArchive on a QThread, whose progress arrives as posted messages. event() passes those to
 * stepFinished, and the last step leads to finishRun. The Mode decides which tabs show and whether
 * the window closes once a run ends.
 */
#include "archiver/tform1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <limits>

#include "archiver/core/runplan.h"
#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"

namespace archiver {

namespace {

// The column order matches the cell order of a Condition: field, value, op, join, link, link
// table, link field.
const QStringList kGridHeadings{QStringLiteral("Nazwa pola"), QStringLiteral("Wartość"),
                                QStringLiteral("OP"),         QStringLiteral("Suma/Iloczyn"),
                                QStringLiteral("Lnk"),        QStringLiteral("LINK-tabela"),
                                QStringLiteral("LINK-pole")};
const int kGridWidths[] = {140, 120, 80, 80, 30, 120, 120};

// Object names let findChild and the shots code reach widgets, for example "PageControl1".
template <typename W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// Item texts in list order, as they go into the settings' files and tables.
QStringList entriesOf(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->text());
  return out;
}

}  // namespace

// The program name is skipped. The first recognised switch wins, in any letter case. With none,
// the mode is Refused.
TForm1::Mode TForm1::modeOf(const QStringList& arguments) {
  for (const QString& a : arguments.mid(1)) {
    if (a.compare(QLatin1String("/M"), Qt::CaseInsensitive) == 0) return Mode::Run;
    if (a.compare(QLatin1String("/SM"), Qt::CaseInsensitive) == 0) return Mode::Settings;
    if (a.compare(QLatin1String("/U"), Qt::CaseInsensitive) == 0) return Mode::SettingsPage;
  }
  return Mode::Refused;
}

QString TForm1::refusalText() {
  return QStringLiteral("Brevald \r\nNie jest przeznaczony do samodzielnego uruchamiania !");
}

QString TForm1::caption() { return QStringLiteral("Brevald ") + QStringLiteral(" 1.22"); }

// chooseFolder and chooseFiles default to the Qt dialogs and can be replaced; the slots check them
// before calling.
TForm1::TForm1(Mode mode, const QString& settingsPath, QWidget* parent)
    : QWidget(parent), mode_(mode), settingsPath_(settingsPath) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(caption());
  chooseFolder = [this](const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(this, title, start);
  };
  chooseFiles = [this](const QString& start, const QString& filter) {
    return QFileDialog::getOpenFileNames(this, QString(), start, filter);
  };

  pages_ = named(new QTabWidget(this), "PageControl1");
  // showPage and currentPage use the Page constants as tab indexes, so this tab order must agree
  // with them.
  pages_->addTab(makeSettingsPage(), QStringLiteral("Ustawienia "));
  pages_->addTab(makeFilesPage(), QStringLiteral("Kopiowane pliki"));
  pages_->addTab(makeTablesPage(), QStringLiteral("Przenoszone rekordy z bazy"));
  pages_->addTab(makeConditionsPage(), QStringLiteral("Warunki"));
  pages_->addTab(makeRunPage(), QStringLiteral("Proces archiwizacji"));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addWidget(makePanel());

  QString error;
  // A failed load is only logged. The form then shows whatever settings_ holds, and Save stays
  // disabled until an edit.
  if (!settings_.load(settingsPath_, &error)) qWarning("%s", qUtf8Printable(error));
  fill();
  // Settings shows every tab but the conditions one, with the tab bar. SettingsPage shows only the
  // settings tab, without a bar. Run shows the run page alone.
  if (mode_ == Mode::Settings) {
    showPage(PageSettings, true);
  } else if (mode_ == Mode::SettingsPage) {
    showPage(PageSettings, false);
  } else {
    showPage(PageRun, false);
  }
  resize(900, 500);
}

// The run thread writes into the shared result and posts to this window, so it is waited for
// before the window goes.
TForm1::~TForm1() {
  if (thread_) {
    thread_->wait();
    delete thread_;
  }
}

QWidget* TForm1::makeSettingsPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  auto dirRow = [&](QLineEdit*& edit, const char* name, const char* button, const QString& label,
                    const QString& title) {
    edit = named(new QLineEdit(page), name);
    edit->setMaxLength(name == QLatin1String("ed_DataBaseDir") ? 199 : 250);
    auto* browse = named(new QPushButton(QStringLiteral("..."), page), button);
    browse->setFixedWidth(30);
    // `edit` is captured after the member pointer is set, so each browse button fills its own
    // line.
    connect(browse, &QPushButton::clicked, this, [this, edit, title] {
      // A cancelled dialog returns an empty path and leaves the text as it was.
      const QString chosen = chooseFolder ? chooseFolder(title, edit->text()) : QString();
      if (!chosen.isEmpty()) edit->setText(chosen);
    });
    connect(edit, &QLineEdit::textChanged, this, &TForm1::changed);
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(browse);
    form->addRow(label, row);
  };
  dirRow(programDir_, "ed_ProgramDir", "sb_ProgramDir", QStringLiteral("Katalog programu:"),
         QStringLiteral("Wybierz katalog do archiwizowania"));
  dirRow(databaseDir_, "ed_DataBaseDir", "sb_DataBaseDir", QStringLiteral("Katalog bazy danych:"),
         QStringLiteral("Wybierz katalog do bazy danych"));
  dirRow(archiveDir_, "ed_ArchiveDir", "sb_ArchiveDir", QStringLiteral("Katalog w którym umieścić archiwum:"),
         QStringLiteral("Katalog do umieszczenia archiwum"));
  days_ = named(new QSpinBox(page), "e_dni");
  days_->setRange(0, 36500);
  // The shown date follows the days to keep, and the change enables Save.
  connect(days_, &QSpinBox::valueChanged, this, [this] {
    updateDate();
    changed();
  });
  form->addRow(QStringLiteral("Ile dni pozostawić: "), days_);
  month_ = named(new QComboBox(page), "co_miesiac");
  // Index 0 is "TAK", which fill() and edited() map to true; ask_ follows the same rule.
  month_->addItems({QStringLiteral("TAK"), QStringLiteral("NIE")});
  connect(month_, &QComboBox::currentIndexChanged, this, &TForm1::changed);
  form->addRow(QStringLiteral("zaokrąglić do pełnego miesiąca ?"), month_);
  // Stored but consulted by no run: kept as found, out of sight.
  move_ = named(new QComboBox(page), "co_move");
  move_->addItems({QStringLiteral("kopiowanie"), QStringLiteral("przenoszenie")});
  move_->hide();
  verify_ = named(new QCheckBox(page), "cb_verify");
  verify_->hide();
  return page;
}

QWidget* TForm1::makeFilesPage() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Nazwy plików"), page));
  files_ = named(new QListWidget(page), "ListView1");
  files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  files_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  files_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Actions added to the list form its right-click menu, because of ActionsContextMenu.
  auto action = [&](const QString& text, auto slot) {
    auto* a = new QAction(text, files_);
    connect(a, &QAction::triggered, this, slot);
    files_->addAction(a);
  };
  auto addByDialog = [this] {
    // The dialog opens in the program directory; without a chooser nothing is added.
    if (chooseFiles) addFiles(chooseFiles(programDir_->text(), QString()));
  };
  action(QStringLiteral("dodaj ..."), addByDialog);
  action(QStringLiteral("popraw nazwę"), [this] {
    if (QListWidgetItem* item = files_->currentItem()) files_->editItem(item);
  });
  action(QStringLiteral("zaznacz wszystko"), [this] { selectAllFiles(); });
  action(QStringLiteral("usuń zaznaczone"), [this] { removeSelectedFiles(); });
  connect(files_, &QListWidget::itemChanged, this, &TForm1::changed);
  left->addWidget(files_, 1);
  auto* buttons = new QHBoxLayout;
  auto* add = named(new QPushButton(QStringLiteral("Dodaj"), page), "bt_DodajPlik");
  auto* remove = named(new QPushButton(QStringLiteral("Usuń"), page), "bt_UsunPlik");
  connect(add, &QPushButton::clicked, this, addByDialog);
  connect(remove, &QPushButton::clicked, this, [this] { removeSelectedFiles(); });
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch();
  left->addLayout(buttons);
  layout->addLayout(left, 1);

  auto* form = new QFormLayout;
  auto line = [&](QLineEdit*& edit, const char* name, const QString& label, int max) {
    edit = named(new QLineEdit(page), name);
    edit->setMaxLength(max);
    connect(edit, &QLineEdit::textChanged, this, &TForm1::changed);
    form->addRow(label, edit);
  };
  line(processTable_, "ed_ProcesyMain", QStringLiteral("Plik nagłówkowy procesów:"), 20);
  line(processIndex_, "ed_procesyIndex", QStringLiteral("Nazwa pliku indeksowego:"), 20);
  line(processDateField_, "ed_procesyDateField", QStringLiteral("Nazwa pola data:"), 20);
  line(dataDirName_, "ed_katalog_dane", QStringLiteral("Nazwa katalogu docelowego z bazą:"), 20);
  auto number = [&](QSpinBox*& box, const char* name, const QString& label) {
    box = named(new QSpinBox(page), name);
    // Negative stored minimums are shown as 0, because fill() clamps them to this range.
    box->setRange(0, std::numeric_limits<std::int32_t>::max());
    connect(box, &QSpinBox::valueChanged, this, &TForm1::changed);
    form->addRow(label, box);
  };
  number(minRemaining_, "e_min_robic", QStringLiteral("Nie wykonywać jeśli zostanie mniej niż: "));
  number(minArchived_, "e_min_archiwum", QStringLiteral("Nie wykonywać jeśli archiwowanych mniej niż:"));
  ask_ = named(new QComboBox(page), "co_czy_wykonac");
  ask_->addItems({QStringLiteral("TAK"), QStringLiteral("NIE")});
  connect(ask_, &QComboBox::currentIndexChanged, this, &TForm1::changed);
  form->addRow(QStringLiteral("Pytaj czy wykonać:"), ask_);
  auto* dateLabel =
      new QLabel(QStringLiteral("Wpisz datę do której włącznie procesy zostaną przeniesione do archiwum"), page);
  dateLabel->setWordWrap(true);
  date_ = named(new QDateEdit(page), "de_data");
  date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  // Shows today minus the days to keep, set only by updateDate, without the month rounding a run
  // applies.
  date_->setReadOnly(true);
  form->addRow(dateLabel);
  form->addRow(QString(), date_);
  layout->addLayout(form, 1);
  return page;
}

QWidget* TForm1::makeTablesPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("Nazwa bazy"), page));
  tables_ = named(new QListWidget(page), "ListView2");
  tables_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The conditions button is enabled only while exactly one table is selected, the same test
  // openConditions makes.
  connect(tables_, &QListWidget::itemSelectionChanged, this,
          [this] { conditionsButton_->setEnabled(conditionsEnabled()); });
  layout->addWidget(tables_, 1);
  auto* buttons = new QHBoxLayout;
  auto* add = named(new QPushButton(QStringLiteral("Dodaj"), page), "bt_DodajTabele");
  auto* remove = named(new QPushButton(QStringLiteral("usuń"), page), "bt_UsunTabele");
  conditionsButton_ = named(new QPushButton(QStringLiteral("Warunki"), page), "bt_Warunki");
  conditionsButton_->setEnabled(false);
  connect(add, &QPushButton::clicked, this, [this] {
    // The dialog lists *.db files from the database directory, and addTables keeps only their file
    // names.
    if (chooseFiles) addTables(chooseFiles(databaseDir_->text(), QStringLiteral("plik bazy danych (*.db)")));
  });
  connect(remove, &QPushButton::clicked, this, [this] { removeSelectedTables(); });
  connect(conditionsButton_, &QPushButton::clicked, this, [this] { openConditions(); });
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addWidget(conditionsButton_);
  buttons->addStretch();
  layout->addLayout(buttons);
  return page;
}

QWidget* TForm1::makeConditionsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  conditionsTableName_ = named(new QLineEdit(page), "ed_tabela");
  conditionsTableName_->setReadOnly(true);
  layout->addWidget(conditionsTableName_);
  grid_ = named(new QTableWidget(1, 7, page), "StringGrid_warunki");
  grid_->setHorizontalHeaderLabels(kGridHeadings);
  // The designed widths, widened where this font needs more for a heading
  // or for the threshold word.
  for (int c = 0; c < 7; ++c) {
    int width = std::max(kGridWidths[c], grid_->fontMetrics().horizontalAdvance(kGridHeadings[c]) + 20);
    if (c == 1) width = std::max(width, grid_->fontMetrics().horizontalAdvance(QStringLiteral("&DATA_PROGOWA>")) + 20);
    grid_->setColumnWidth(c, width);
  }
  // Rows are not edited in place. A row is loaded into the fields below and written back by the
  // Dodaj and Zapisz buttons.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  // The first argument is the new current row, which is -1 when there is none.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (row >= 0) putFields(row);
  });
  layout->addWidget(grid_, 1);

  auto* edits = new QGridLayout;
  field_ = named(new QLineEdit(page), "ed_pole");
  value_ = named(new QLineEdit(page), "ed_wartosc");
  op_ = named(new QComboBox(page), "co_op");
  // Combo indexes equal list indexes, which putFields and cellsOf rely on when converting cells.
  op_->addItems(operators());
  join_ = named(new QComboBox(page), "co_suma");
  join_->addItems(joinWords());
  link_ = named(new QCheckBox(QStringLiteral("Sprawdź link"), page), "cb_link");
  linkTable_ = named(new QLineEdit(page), "ed_link_tabela");
  linkField_ = named(new QLineEdit(page), "ed_link_pole");
  for (int c = 0; c < 7; ++c) edits->addWidget(new QLabel(kGridHeadings[c], page), 0, c);
  edits->addWidget(field_, 1, 0);
  edits->addWidget(value_, 1, 1);
  edits->addWidget(op_, 1, 2);
  edits->addWidget(join_, 1, 3);
  edits->addWidget(link_, 1, 4);
  edits->addWidget(linkTable_, 1, 5);
  edits->addWidget(linkField_, 1, 6);
  edits->setColumnStretch(0, 3);
  edits->setColumnStretch(1, 3);
  edits->setColumnStretch(5, 2);
  edits->setColumnStretch(6, 2);
  layout->addLayout(edits);
  auto* buttons = new QHBoxLayout;
  auto button = [&](const QString& text, const char* name, auto slot) {
    auto* b = named(new QPushButton(text, page), name);
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b);
  };
  button(QStringLiteral("Dodaj ..."), "bt_DodajWarunek", [this] { addConditionRow(); });
  button(QStringLiteral("Zapisz"), "bt_ZapiszWarunek", [this] { saveConditionRow(); });
  button(QStringLiteral("Usuń"), "bt_UsunWarunek", [this] { removeConditionRow(); });
  buttons->addStretch();
  button(QStringLiteral("Powrót"), "bt_Powrot", [this] { backFromConditions(); });
  layout->addLayout(buttons);
  return page;
}

QWidget* TForm1::makeRunPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  steps_ = named(new QListWidget(page), "RxCheckListBox1");
  for (const QString& s : stepNames()) {
    auto* item = new QListWidgetItem(s, steps_);
    // Without ItemIsUserCheckable the check marks show progress but cannot be clicked.
    item->setFlags(Qt::ItemIsEnabled);
    item->setCheckState(Qt::Unchecked);
  }
  layout->addWidget(steps_, 1);
  stepLabel_ = named(new QLabel(QStringLiteral("Bieżące zadanie"), page), "Label_zadanie");
  stepGauge_ = named(new QProgressBar(page), "Gauge1");
  processLabel_ = named(new QLabel(QStringLiteral("Proces"), page), "Label_proces");
  allGauge_ = named(new QProgressBar(page), "Gauge2");
  allGauge_->setRange(0, kSteps);
  allGauge_->setValue(0);
  stepGauge_->setValue(0);
  layout->addWidget(stepLabel_);
  layout->addWidget(stepGauge_);
  layout->addWidget(processLabel_);
  layout->addWidget(allGauge_);
  return page;
}

QWidget* TForm1::makePanel() {
  panel_ = named(new QWidget(this), "Panel1");
  auto* layout = new QVBoxLayout(panel_);
  auto* close = named(new QPushButton(QStringLiteral("&Zamknij"), panel_), "bt_Zamknij");
  save_ = named(new QPushButton(QStringLiteral("Zapisz"), panel_), "bt_Zapisz");
  run_ = named(new QPushButton(QStringLiteral("Wykonaj"), panel_), "bt_Wykonaj");
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(run_, &QPushButton::clicked, this, [this] { startRun(); });
  layout->addWidget(close);
  layout->addWidget(save_);
  layout->addWidget(run_);
  layout->addStretch();
  return panel_;
}

void TForm1::fill() {
  // filling_ keeps the change signals fired while filling from enabling Save, and Save ends
  // disabled.
  filling_ = true;
  const ArchiveSettings& s = settings_;
  programDir_->setText(s.programDir);
  archiveDir_->setText(s.archiveDir);
  databaseDir_->setText(s.databaseDir);
  // Clamped into the spin box's 0-36500 range, so an out-of-range stored value is changed on the
  // next save.
  days_->setValue(std::clamp<int>(s.daysToKeep, 0, days_->maximum()));
  month_->setCurrentIndex(s.roundToMonth ? 0 : 1);
  move_->setCurrentIndex(s.move ? 1 : 0);
  verify_->setChecked(s.verify);
  minRemaining_->setValue(std::max(0, s.minRemaining));
  minArchived_->setValue(std::max(0, s.minArchived));
  ask_->setCurrentIndex(s.askBeforeRun ? 0 : 1);
  dataDirName_->setText(s.dataDirName);
  // Blank settings show the defaults, and edited() then saves those defaults.
  processTable_->setText(s.processTable.isEmpty() ? QStringLiteral("pro_main.db") : s.processTable);
  processIndex_->setText(s.processIndex.isEmpty() ? QStringLiteral("ind_data") : s.processIndex);
  processDateField_->setText(s.processDateField.isEmpty() ? QStringLiteral("DataGodzina") : s.processDateField);
  files_->clear();
  for (const QString& f : s.files) appendTo(files_, f);
  tables_->clear();
  for (const QString& t : s.tables) appendTo(tables_, t);
  // Called directly because setValue emits valueChanged only when the value actually changes.
  updateDate();
  filling_ = false;
  save_->setEnabled(false);
}

void TForm1::changed() {
  if (!filling_) save_->setEnabled(true);
}

bool TForm1::saveEnabled() const { return save_->isEnabled(); }

void TForm1::updateDate() { date_->setDate(Clock::current().now().date().addDays(-days_->value()).qdate()); }

void TForm1::setDays(int days) { days_->setValue(days); }

ArchiveSettings TForm1::edited() const {
  // Starting from settings_ carries over the fields without widgets, above all the conditions set
  // by backFromConditions.
  ArchiveSettings s = settings_;
  s.programDir = programDir_->text();
  s.archiveDir = archiveDir_->text();
  s.databaseDir = databaseDir_->text();
  s.daysToKeep = days_->value();
  s.roundToMonth = month_->currentIndex() == 0;
  s.move = move_->currentIndex() == 1;
  s.verify = verify_->isChecked();
  s.minRemaining = minRemaining_->value();
  s.minArchived = minArchived_->value();
  s.askBeforeRun = ask_->currentIndex() == 0;
  s.dataDirName = dataDirName_->text();
  s.processTable = processTable_->text();
  s.processIndex = processIndex_->text();
  s.processDateField = processDateField_->text();
  s.files = entriesOf(files_);
  s.tables = entriesOf(tables_);
  return s;
}

bool TForm1::save() {
  const ArchiveSettings s = edited();
  QString error;
  // On failure settings_ and the Save button stay as they were, so the edits can be saved again.
  if (!s.save(settingsPath_, &error)) {
    Dialogs::current().error(QStringLiteral("Nie można zapisać pliku %1: %2").arg(settingsPath_, error));
    return false;
  }
  settings_ = s;
  save_->setEnabled(false);
  return true;
}

void TForm1::appendTo(QListWidget* list, const QString& entry) {
  auto* item = new QListWidgetItem(entry, list);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  // The suffix is the text after the last dot, so "pro_main.DB" gets the drive icon and other
  // entries the file icon.
  if (list == files_)
    item->setIcon(style()->standardIcon(QFileInfo(entry).suffix().compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0
                                            ? QStyle::SP_DriveHDIcon
                                            : QStyle::SP_FileIcon));
}

void TForm1::addFiles(const QStringList& files) {
  // Stored with the platform's separators, like the "DANE\\pro_main.DB" style of entries.
  for (const QString& f : files) appendTo(files_, QDir::toNativeSeparators(f));
  if (!files.isEmpty()) changed();
}

void TForm1::addTables(const QStringList& files) {
  for (const QString& f : files) appendTo(tables_, QFileInfo(f).fileName());
  if (!files.isEmpty()) changed();
}

bool TForm1::removeSelected(QListWidget* list, QList<int>* removed) {
  if (list->count() == 0) {
    Dialogs::current().warning(QStringLiteral("Lista jest pusta. Brak pozycji do usunięcia !"));
    return false;
  }
  // Rows are collected from last to first, so removing a later row never shifts a row still to be
  // removed.
  for (int i = list->count() - 1; i >= 0; --i)
    if (list->item(i)->isSelected()) removed->append(i);
  if (removed->isEmpty()) {
    Dialogs::current().warning(QStringLiteral("Nie wybrałeś pozycji do usunięcia !"));
    return false;
  }
  // removed holds rows in descending order; removeTables sorts them itself.
  for (int i : std::as_const(*removed)) delete list->takeItem(i);
  changed();
  return true;
}

bool TForm1::removeSelectedFiles() {
  QList<int> removed;
  return removeSelected(files_, &removed);
}

bool TForm1::removeSelectedTables() {
  QList<int> removed;
  if (!removeSelected(tables_, &removed)) return false;
  // The conditions are kept by table number: those of the tables after a
  // removed one move down with them.
  settings_.conditions = removeTables(settings_.conditions, removed);
  conditionsButton_->setEnabled(conditionsEnabled());
  return true;
}

void TForm1::selectFiles(const QList<int>& rows) {
  files_->clearSelection();
  // Rows out of range are skipped, because item() returns null for them.
  for (int r : rows)
    if (QListWidgetItem* item = files_->item(r)) item->setSelected(true);
}

void TForm1::selectTables(const QList<int>& rows) {
  tables_->clearSelection();
  for (int r : rows)
    if (QListWidgetItem* item = tables_->item(r)) item->setSelected(true);
}

void TForm1::selectAllFiles() { files_->selectAll(); }

bool TForm1::conditionsEnabled() const { return tables_->selectedItems().size() == 1; }

void TForm1::showPage(int page, bool tabs) {
  // With tabs, every page but the conditions one shows; without tabs, only `page` shows. The
  // conditions page is reached only through showPage.
  for (int i = 0; i < pages_->count(); ++i) pages_->setTabVisible(i, tabs ? i != PageConditions : i == page);
  pages_->tabBar()->setVisible(tabs);
  pages_->setCurrentIndex(page);
}

int TForm1::currentPage() const { return pages_->currentIndex(); }

bool TForm1::openConditions() {
  if (!conditionsEnabled()) return false;
  // The table's row in the list is the table number its condition entries carry.
  conditionsTable_ = tables_->row(tables_->selectedItems().first());
  conditionsTableName_->setText(tables_->item(conditionsTable_)->text());
  const QList<Condition> rows = conditionsOf(settings_.conditions, conditionsTable_);
  grid_->clearContents();
  // The grid always has at least one row. Conditions past kMaxGridRows - 1 are not loaded.
  grid_->setRowCount(std::clamp<int>(rows.size(), 1, kMaxGridRows - 1));
  for (int r = 0; r < rows.size() && r < kMaxGridRows - 1; ++r) {
    const Condition& c = rows[r];
    const QStringList cells{c.field,     c.value,    c.op, c.join, c.link ? QStringLiteral("T") : QString(),
                            c.linkTable, c.linkField};
    for (int col = 0; col < 7; ++col) grid_->setItem(r, col, new QTableWidgetItem(cells[col]));
  }
  // If row 0 was already current, currentCellChanged does not fire. The fields are cleared anyway,
  // so the editor starts empty.
  grid_->setCurrentCell(0, 0);
  clearConditionFields();
  showPage(PageConditions, false);
  return true;
}

int TForm1::conditionRows() const { return grid_->rowCount(); }

QStringList TForm1::gridRow(int row) const {
  QStringList cells;
  for (int c = 0; c < 7; ++c) {
    const QTableWidgetItem* item = grid_->item(row, c);
    cells.append(item ? item->text() : QString());
  }
  return cells;
}

void TForm1::clearConditionFields() { setConditionFields({}); }

void TForm1::setConditionFields(const ConditionFields& f) {
  field_->setText(f.field);
  value_->setText(f.value);
  op_->setCurrentIndex(f.op);
  join_->setCurrentIndex(f.join);
  link_->setChecked(f.link);
  linkTable_->setText(f.linkTable);
  linkField_->setText(f.linkField);
}

TForm1::ConditionFields TForm1::conditionFields() const {
  return {field_->text(),     value_->text(),     op_->currentIndex(), join_->currentIndex(),
          link_->isChecked(), linkTable_->text(), linkField_->text()};
}

void TForm1::putFields(int row) {
  const QStringList cells = gridRow(row);
  // indexOf gives -1 for an empty or unknown cell, which leaves the combo with no selection.
  // cellsOf turns -1 back into an empty cell.
  setConditionFields({cells[0], cells[1], static_cast<int>(operators().indexOf(cells[2])),
                      static_cast<int>(joinWords().indexOf(cells[3])), cells[4] == QLatin1String("T"), cells[5],
                      cells[6]});
}

void TForm1::selectConditionRow(int row) {
  grid_->setCurrentCell(row, 0);
  // A click on the row already current loads it again.
  putFields(row);
}

namespace {

QStringList cellsOf(const TForm1::ConditionFields& f) {
  // value() gives an empty string for an index past the list.
  return {f.field,
          f.value,
          f.op >= 0 ? operators().value(f.op) : QString(),
          f.join >= 0 ? joinWords().value(f.join) : QString(),
          f.link ? QStringLiteral("T") : QString(),
          f.linkTable,
          f.linkField};
}

}  // namespace

bool TForm1::addConditionRow() {
  int row = grid_->currentRow();
  const QStringList first = gridRow(0);
  // A fresh grid has one row whose first four cells are empty. While that row or no row is
  // current, the new condition fills it instead of adding a row.
  const bool reuse = row <= 0 && first.mid(0, 4).join(QString()).isEmpty();
  if (reuse) {
    row = 0;
  } else {
    // A full grid refuses the addition and returns false.
    if (grid_->rowCount() >= kMaxGridRows - 1) return false;
    row = grid_->rowCount();
    grid_->setRowCount(row + 1);
  }
  const QStringList cells = cellsOf(conditionFields());
  for (int c = 0; c < 7; ++c) grid_->setItem(row, c, new QTableWidgetItem(cells[c]));
  // Blocking keeps the move to the new row from loading it into the fields that are cleared next.
  QSignalBlocker block(grid_);
  grid_->setCurrentCell(row, 0);
  clearConditionFields();
  field_->setFocus();
  return true;
}

void TForm1::saveConditionRow() {
  const int row = grid_->currentRow();
  if (row < 0) return;
  const QStringList cells = cellsOf(conditionFields());
  for (int c = 0; c < 7; ++c) grid_->setItem(row, c, new QTableWidgetItem(cells[c]));
}

void TForm1::removeConditionRow() {
  const int row = grid_->currentRow();
  if (row < 0) return;
  // The last remaining row is emptied instead of removed, so the grid keeps one row.
  if (grid_->rowCount() == 1) {
    for (int c = 0; c < 7; ++c) delete grid_->takeItem(0, c);
  } else {
    grid_->removeRow(row);
  }
}

void TForm1::backFromConditions() {
  QList<Condition> rows;
  // Every grid row is stored, including empty ones; those with an empty operator are ignored by
  // active() later.
  for (int r = 0; r < grid_->rowCount(); ++r) {
    const QStringList c = gridRow(r);
    rows.append({conditionsTable_, c[0], c[1], c[2], c[3], c[4] == QLatin1String("T"), c[5], c[6]});
  }
  settings_.conditions = replaceConditions(settings_.conditions, conditionsTable_, rows);
  changed();
  // Back to the tables page, with tabs only in Settings mode. settings_ now differs from the file
  // until Save.
  showPage(PageTables, mode_ == Mode::Settings);
}

QStringList TForm1::checkedSteps() const {
  QStringList out;
  for (int i = 0; i < steps_->count(); ++i)
    if (steps_->item(i)->checkState() == Qt::Checked) out.append(steps_->item(i)->text());
  return out;
}

void TForm1::prepareRunPage() {
  showPage(PageRun, mode_ == Mode::Settings);
  // The panel is hidden so that close, save and run cannot be reached while the run goes on.
  panel_->hide();
  run_->setEnabled(false);
  stepLabel_->setText(QStringLiteral("Bieżące zadanie"));
  processLabel_->setText(QStringLiteral("Proces"));
  for (int i = 0; i < steps_->count(); ++i) steps_->item(i)->setCheckState(Qt::Unchecked);
  allGauge_->setRange(0, kSteps);
  allGauge_->setValue(0);
  stepGauge_->show();
  allGauge_->show();
  finished_ = false;
}

bool TForm1::startRun() {
  // Only one run at a time; a second call while the thread exists does nothing.
  if (thread_) return false;
  prepareRunPage();

  // A run from the settings page works on what the page shows.
  const ArchiveSettings s = mode_ == Mode::Run ? settings_ : edited();
  // planRun first finishes a cut-off run's trimming, whose failures show up in pendingErrors.
  const Plan plan = planRun(s, Clock::current().now());
  if (plan.outcome == Plan::Outcome::NoProcessTable) {
    if (!plan.error.isEmpty()) qWarning("%s", qUtf8Printable(plan.error));
    Dialogs::current().error(noProcessTableText());
    // Exit code 1 is what main returns in Run mode, where the window closes at once.
    exitCode_ = 1;
    panel_->show();
    run_->setEnabled(true);
    finished_ = true;
    if (mode_ == Mode::Run) close();
    return false;
  }
  if (plan.outcome == Plan::Outcome::NothingToDo) {
    // Nothing to archive still ends with code 0 unless a pending trimming failed.
    // stepFinished(kSteps) ends the run without a thread.
    exitCode_ = plan.pendingErrors.isEmpty() ? 0 : 1;
    stepFinished(kSteps);
    return true;
  }
  result_ = std::make_shared<RunResult>();
  // The result is shared with the thread, and self becomes null if the window is destroyed.
  QPointer<TForm1> self(this);
  std::shared_ptr<RunResult> result = result_;
  RunJob job{s, plan.folderName, plan.threshold, {}};
  // The last message is posted only once the result is written, which
  // orders the write before the window reads it.
  job.progress = [self](int message, std::int64_t w, std::int64_t l) {
    // runArchive's own report of the last step is dropped, so the window sees that step only once:
    // from the thread, after the result is set.
    if (message != msg::ArchiveStep || w != kSteps) postMessage(self.data(), message, w, l);
  };
  thread_ = QThread::create([job, result, self] {
    *result = runArchive(job);
    postMessage(self.data(), msg::ArchiveStep, kSteps, 0);
  });
  thread_->start();
  return true;
}

bool TForm1::event(QEvent* e) {
  if (const PostedMessage* m = PostedMessage::of(e)) {
    if (m->message == msg::Progress) {
      // wParam is the step's item count - 1 and lParam the current item. Example: 3,1 shows 1 of
      // 0-3. An item past the range is ignored.
      if (m->lParam <= m->wParam) {
        stepGauge_->setRange(0, static_cast<int>(std::max<std::int64_t>(m->wParam, 0)));
        stepGauge_->setValue(static_cast<int>(m->lParam));
      }
    } else if (m->message == msg::ArchiveStep) {
      stepFinished(static_cast<int>(m->wParam));
    }
    // Every posted message is consumed here, known or not.
    return true;
  }
  return QWidget::event(e);
}

void TForm1::stepFinished(int step) {
  // Steps outside 1-kSteps are ignored.
  if (step < 1 || step > allGauge_->maximum()) return;
  allGauge_->setValue(step);
  // stepNames() is 0-based, so the label names the step that follows the finished one, and nothing
  // after the last step.
  processLabel_->setText(QStringLiteral("Proces:  ") + (step < kSteps ? stepNames().value(step) : QString()));
  steps_->item(step - 1)->setCheckState(Qt::Checked);
  if (step == kSteps) finishRun();
}

void TForm1::finishRun() {
  // The thread posted the last step just before ending, so the wait is short. The exit code is 0
  // only when the result is ok.
  if (thread_) {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    if (result_) {
      exitCode_ = result_->ok ? 0 : 1;
      if (result_->reportFailed)
        Dialogs::current().error(
            QStringLiteral(" Wystąpił błąd zapisu pliku z informacją o archiwizacji !\r\nKatalog: ") +
            settings_.programDir);
    }
  }
  // The finished check list stays in sight for a moment.
  Clock::current().pump(1000);
  stepGauge_->hide();
  allGauge_->hide();
  run_->setEnabled(true);
  panel_->show();
  finished_ = true;
  emit runFinished();
  // In Run mode closing ends the application, and main returns exitCode().
  if (mode_ == Mode::Run) close();
}

void TForm1::closeEvent(QCloseEvent* e) {
  // The window waits for its run: the databases are never left half-way
  // by a click.
  if (thread_) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

}  // namespace archiver
