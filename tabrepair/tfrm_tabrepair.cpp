/*
 * Builds TabRepair's one window and routes each choice and button to a TableUtility opened on the
 * chosen database directory. A directory comes either from an alias, through chooseAlias, or from
 * a picked database file, through chooseFile. Both replace util_ through openDirectory and refill
 * the table list, and chooseTable then sets table_ and loads the properties. verify, rebuild and
 * setCounter each need both util_ and table_: they return at once without them, and updateButtons
 * keeps the buttons disabled until both are set. Progress reaches the four bars through
 * showProgress and is repainted at once, because the work runs on the GUI thread.
 */
#include "tabrepair/tfrm_tabrepair.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>
#include <optional>
#include <utility>

#include "common/dialogs.h"
#include "shell/taboutbox.h"
#include "store/access/aliases.h"
#include "store/engine/database.h"
#include "store/engine/storeerror.h"

namespace tabrepair {

namespace {

using store::tableutil::Phase;

// The hourglass for as long as the utility works, taken back however the
// work ends (an error box must not be shown under it).
class WaitCursor {
 public:
  // The override cursor is stacked, so each object pushes one entry and its destructor pops
  // exactly that one, even when an exception leaves the scope.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The property labels and the objectNames of the values beside them.
struct PropertyRow {
  const char* name;
  const char* label;
};
// The order here is the order of the texts built in showProperties; the two are matched by index,
// so a row added or moved here must be mirrored there.
constexpr PropertyRow kProperties[] = {
    {"lbPola", "Pól:"},
    {"lbRozmiarRek", "Rozmiar rek.:"},
    {"lbIndeksy", "Indeksów:"},
    {"lbWalidacje", "Walidacji:"},
    {"lbReferencje", "Referencji:"},
    {"lbRestrukt", "Restrukt. wersja:"},
    {"lbHasla", "Dod. hasła:"},
    {"lbStronaKodowa", "Strona kodowa:"},
    {"lbRozmiarBloku", "Rozmiar bloku:"},
    {"lbWersjaTabeli", "Wersja Tabeli:"},
};

// The buttons and bars get objectNames so they can be found by name; the widget is owned by
// `parent`.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// Bars run from 0 to 100, the percent range that showProgress passes through.
QProgressBar* bar(QWidget* parent, const char* name) {
  auto* b = new QProgressBar(parent);
  b->setObjectName(QLatin1String(name));
  b->setRange(0, 100);
  b->setValue(0);
  return b;
}

}  // namespace

// The filter matches only the engine's fixed database file name, the only file chooseFile accepts.
QString TFrmTabRepair::fileFilter() {
  return QStringLiteral("Baza danych (%1)").arg(QLatin1String(store::Database::kFileName));
}

TFrmTabRepair::TFrmTabRepair(const QString& aliasFile, QWidget* parent)
    : QWidget(parent), aliasFile_(aliasFile.isEmpty() ? store::aliases::AliasRegistry::defaultFile() : aliasFile) {
  setObjectName(QStringLiteral("FrmTabRepair"));
  setWindowTitle(QStringLiteral("TabRepair - weryfikacja i przebudowa tabel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(makeChoice());
  layout->addWidget(makeProperties());

  auto* infoLabel = new QLabel(QStringLiteral("Informacja:"), this);
  information_ = new QPlainTextEdit(this);
  information_->setObjectName(QStringLiteral("edInformacja"));
  information_->setReadOnly(true);
  // Five text lines plus 12 pixels for the frame, so a short verification report fits without
  // scrolling.
  information_->setFixedHeight(information_->fontMetrics().lineSpacing() * 5 + 12);
  infoLabel->setBuddy(information_);
  layout->addWidget(infoLabel);
  layout->addWidget(information_);
  layout->addWidget(makeBars());

  verifyButton_ = button(this, "btWeryfikuj", QStringLiteral("&Weryfikuj"));
  rebuildButton_ = button(this, "btPrzebuduj", QStringLiteral("&Przebuduj"));
  counterButton_ = button(this, "btLicznik", QStringLiteral("Ustaw Licznik"));
  auto* aboutButton = button(this, "btOProgramie", QStringLiteral("O programie"));
  auto* exitButton = button(this, "btWyjscie", QStringLiteral("Wyjście"));
  connect(verifyButton_, &QPushButton::clicked, this, &TFrmTabRepair::verify);
  connect(rebuildButton_, &QPushButton::clicked, this, &TFrmTabRepair::rebuild);
  connect(counterButton_, &QPushButton::clicked, this, &TFrmTabRepair::setCounter);
  connect(aboutButton, &QPushButton::clicked, this, &TFrmTabRepair::about);
  connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  // Only these three depend on a chosen table; about and exit stay enabled at all times.
  for (QPushButton* b : {verifyButton_, rebuildButton_, counterButton_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(aboutButton);
  buttons->addWidget(exitButton);
  layout->addLayout(buttons);

  // Only the aliases of the engine this utility knows: another engine's
  // database is no file that it could open.
  const store::aliases::AliasRegistry registry(aliasFile_);
  for (const QString& name : registry.names()) {
    const QString driver = registry.driver(name);
    // An alias with no driver entry is taken as the engine's own.
    if (driver.isEmpty() || driver.compare(QLatin1String("SQLITE"), Qt::CaseInsensitive) == 0) alias_->addItem(name);
  }
  // No alias starts selected, so the user must choose one before any database is opened.
  alias_->setCurrentIndex(-1);
  // util_ is still empty here, so this disables the three table buttons.
  updateButtons();
  resize(620, sizeHint().height());
}

TFrmTabRepair::~TFrmTabRepair() = default;

QWidget* TFrmTabRepair::makeChoice() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  alias_ = new QComboBox(box);
  alias_->setObjectName(QStringLiteral("cbAlias"));
  tables_ = new QComboBox(box);
  tables_->setObjectName(QStringLiteral("cbTabela"));
  tables_->setMinimumContentsLength(24);
  location_ = new QLineEdit(box);
  location_->setObjectName(QStringLiteral("edLokalizacja"));
  location_->setReadOnly(true);
  auto* browse = button(box, "btKatalog", QStringLiteral("Katalog..."));
  // activated is emitted only on a user's choice, not on setCurrentIndex, so chooseAlias and
  // chooseTable setting the combo boxes themselves do not call back into these lambdas.
  connect(alias_, &QComboBox::activated, this, [this](int i) { chooseAlias(alias_->itemText(i)); });
  connect(tables_, &QComboBox::activated, this, [this](int i) { chooseTable(tables_->itemText(i)); });
  connect(browse, &QPushButton::clicked, this, &TFrmTabRepair::openFileDialog);

  const auto label = [box](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, box);
    l->setBuddy(buddy);
    return l;
  };
  grid->addWidget(label(QStringLiteral("Nazwa Alias'u:"), alias_), 0, 0);
  grid->addWidget(alias_, 0, 1);
  grid->addWidget(label(QStringLiteral("Nazwa Tabeli:"), tables_), 1, 0);
  grid->addWidget(tables_, 1, 1);
  grid->addWidget(browse, 1, 2);
  grid->addWidget(label(QStringLiteral("Lokalizacja Tabeli :"), location_), 2, 0);
  grid->addWidget(location_, 2, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  return box;
}

QWidget* TFrmTabRepair::makeProperties() {
  auto* group = new QGroupBox(QStringLiteral("Właściwości tabeli"), this);
  group->setObjectName(QStringLiteral("gbInformacje"));
  auto* grid = new QGridLayout(group);
  // Two columns of five, each a label and its value.
  constexpr int kRows = 5;
  int i = 0;
  for (const PropertyRow& row : kProperties) {
    // For the 8th entry (i = 7): r = 7 % 5 = 2 and c = (7 / 5) * 2 = 2, so its label goes to row
    // 2, column 2 and its value to column 3.
    const int r = i % kRows;
    const int c = (i / kRows) * 2;
    auto* value = new QLabel(group);
    value->setObjectName(QLatin1String(row.name));
    // Each value label starts at the width of this sample text, so both value columns keep their
    // width while values come and go.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("SQLite 3.40.10")));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    values_.append(value);
    grid->addWidget(new QLabel(QString::fromUtf8(row.label), group), r, c);
    grid->addWidget(value, r, c + 1);
    ++i;
  }
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setColumnMinimumWidth(2, 0);
  return group;
}

QWidget* TFrmTabRepair::makeBars() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  header_ = bar(box, "pbNaglowek");
  indexes_ = bar(box, "pbIndeksy");
  data_ = bar(box, "pbDane");
  rebuild_ = bar(box, "pbPrzebudowa");
  const std::pair<QString, QProgressBar*> rows[] = {{QStringLiteral("Nagłówek:"), header_},
                                                    {QStringLiteral("Indeksy:"), indexes_},
                                                    {QStringLiteral("Dane:"), data_},
                                                    {QStringLiteral("Przebudowa:"), rebuild_}};
  int r = 0;
  for (const auto& [text, b] : rows) {
    grid->addWidget(new QLabel(text, box), r, 0);
    grid->addWidget(b, r, 1);
    ++r;
  }
  grid->setColumnStretch(1, 1);
  return box;
}

void TFrmTabRepair::chooseAlias(const QString& alias) {
  // MatchFixedString compares without case. An unknown alias gives -1, which clears the selection.
  alias_->setCurrentIndex(alias_->findText(alias, Qt::MatchFixedString));
  table_.clear();
  location_->clear();
  // Everything shown for the previous table is cleared before the new directory is opened, even
  // when the alias then turns out to have no directory.
  clearResults();
  const std::optional<QString> directory = store::aliases::AliasRegistry(aliasFile_).directory(alias);
  if (!directory) {
    directory_.clear();
    // Dropping util_ here, with table_ already empty, is what disables the buttons at the next
    // line.
    util_.reset();
    tables_->clear();
    updateButtons();
    Dialogs::current().error(QStringLiteral("Alias %1 nie ma katalogu bazy danych.").arg(alias));
    return;
  }
  openDirectory(*directory);
  // An empty keep leaves no table selected, matching chooseAlias's contract of listing the tables
  // only.
  fillTables({});
  updateButtons();
}

void TFrmTabRepair::chooseTable(const QString& table) {
  // Ignored until a database is open; an empty name would otherwise leave table_ empty while
  // clearing the results.
  if (!util_ || table.isEmpty()) return;
  table_ = table;
  tables_->setCurrentIndex(tables_->findText(table));
  // The location is the directory joined with the table name as typed; it is shown only and not
  // used to open anything.
  location_->setText(directory_ + QLatin1Char('/') + table);
  clearResults();
  updateButtons();
  showProperties();
}

bool TFrmTabRepair::chooseFile(const QString& path) {
  const QFileInfo file(path);
  // The engine is given a directory and takes its database file by this
  // name: any other file would be a different database than the one shown.
  if (file.fileName() != QLatin1String(store::Database::kFileName)) {
    Dialogs::current().error(QStringLiteral("Wybrany plik nie jest bazą danych stacji (%1):\r\n%2")
                                 .arg(QLatin1String(store::Database::kFileName), QDir::toNativeSeparators(path)));
    return false;
  }
  // table_ is saved before it is cleared, so fillTables can reselect the same table in the new
  // file when that file has it.
  const QString keep = table_;
  alias_->setCurrentIndex(-1);
  table_.clear();
  location_->clear();
  clearResults();
  openDirectory(file.absolutePath());
  fillTables(keep);
  // An unusable file or one with no tables leaves no table chosen; fillTables has already shown
  // any error.
  if (tables_->count() == 0) {
    updateButtons();
    return false;
  }
  // currentIndex is -1 when the kept table is missing from the new file; the first table is taken
  // then, as the header promises.
  chooseTable(tables_->currentIndex() >= 0 ? tables_->currentText() : tables_->itemText(0));
  return true;
}

void TFrmTabRepair::openDirectory(const QString& directory) {
  // cleanPath drops trailing slashes and dot segments, so the location text built in chooseTable
  // has a single separator.
  directory_ = QDir::cleanPath(directory);
  // A fresh utility per database: nothing of the last one is carried over.
  util_ = std::make_unique<store::tableutil::TableUtility>(directory_);
}

void TFrmTabRepair::fillTables(const QString& keep) {
  tables_->clear();
  // An open failure empties the list and shows the reason; tables() is not asked.
  if (const QString why = util_->openError(); !why.isEmpty()) {
    Dialogs::current().error(why);
    return;
  }
  try {
    tables_->addItems(util_->tables());
  } catch (const store::StoreError& e) {
    Dialogs::current().error(e.text());
  }
  // findText gives -1 when the kept name is absent, which leaves no table selected.
  tables_->setCurrentIndex(keep.isEmpty() ? -1 : tables_->findText(keep));
}

void TFrmTabRepair::showProperties() {
  // Cleared before reading, so a failed read leaves blanks instead of the previous table's values.
  for (QLabel* value : values_) value->clear();
  store::tableutil::Properties p;
  try {
    // Scoped inside the try, so the cursor is restored before the error box appears.
    WaitCursor wait;
    p = util_->properties(table_);
  } catch (const store::StoreError& e) {
    Dialogs::current().error(e.text());
    return;
  }
  const QStringList texts{QString::number(p.fields),     QString::number(p.recordSize),
                          QString::number(p.indexes),    QString::number(p.validityChecks),
                          QString::number(p.references), QString::number(p.structureVersion),
                          QString::number(p.passwords),  p.codePage,
                          QString::number(p.blockSize),  p.tableVersion};
  // The check guards only kProperties' length; the texts list must be kept at the same ten entries
  // by hand.
  static_assert(std::size(kProperties) == 10, "one text for each property shown");
  // QStringList::value returns an empty string for an index past the end, so a short list blanks
  // labels instead of crashing.
  for (int i = 0; i < values_.size(); ++i) values_[i]->setText(texts.value(i));
}

void TFrmTabRepair::clearResults() {
  information_->clear();
  // All four bars go back to zero, including the rebuild bar, which a verification alone never
  // moves.
  for (QProgressBar* b : {header_, indexes_, data_, rebuild_}) b->setValue(0);
}

void TFrmTabRepair::updateButtons() {
  // The single rule for the three table buttons: a database is open and a table is chosen.
  const bool chosen = util_ && !table_.isEmpty();
  for (QPushButton* b : {verifyButton_, rebuildButton_, counterButton_}) b->setEnabled(chosen);
}

void TFrmTabRepair::showProgress(Phase phase, int percent) {
  QProgressBar* b = nullptr;
  switch (phase) {
    case Phase::Header:
      b = header_;
      break;
    case Phase::Indexes:
      b = indexes_;
      break;
    case Phase::Data:
      b = data_;
      break;
    case Phase::Rebuild:
      b = rebuild_;
      break;
  }
  // b stays null only for a Phase value outside the four cases; such a report is ignored.
  if (!b) return;
  b->setValue(percent);
  // Painted now: the work runs on this thread, and no click may be taken
  // in the middle of it.
  b->repaint();
}

void TFrmTabRepair::showInformation(const QString& text) { information_->setPlainText(text); }

QString TFrmTabRepair::information() const { return information_->toPlainText(); }

QString TFrmTabRepair::verificationText(const store::tableutil::Verification& v) {
  // The status line comes first and each problem follows on a line of its own.
  QStringList lines{store::tableutil::statusText(v.status)};
  lines.append(v.problems);
  return lines.join(QLatin1Char('\n'));
}

QString TFrmTabRepair::rebuildText(const store::tableutil::Rebuild& r) {
  // On failure only the error is reported; the row counts are left out.
  if (!r.ok) return QStringLiteral("Przebudowa zakończona z błędem.\n") + r.error;
  QStringList lines{QStringLiteral("Przebudowa zakończona poprawnie."),
                    QStringLiteral("Przepisane wiersze: %1.").arg(r.rowsCopied)};
  // The unreadable and refused lines appear only when their counts are above zero.
  if (r.rowsUnreadable > 0)
    lines.append(QStringLiteral("Wiersze nie do odczytania (utracone): %1.").arg(r.rowsUnreadable));
  if (r.rowsRefused > 0)
    lines.append(QStringLiteral("Wiersze odrzucone przez klucze: %1, odłożone do tabeli %2.")
                     .arg(r.rowsRefused)
                     .arg(r.sideTable));
  if (!r.warning.isEmpty()) lines.append(r.warning);
  return lines.join(QLatin1Char('\n'));
}

void TFrmTabRepair::verify() {
  if (!util_ || table_.isEmpty()) return;
  clearResults();
  const auto progress = [this](Phase phase, int percent) { showProgress(phase, percent); };
  try {
    WaitCursor wait;
    // The verification can report its own failures in its result; the catch handles only errors
    // thrown out of it.
    showInformation(verificationText(util_->verify(table_, progress)));
  } catch (const store::StoreError& e) {
    Dialogs::current().error(e.text());
  }
}

void TFrmTabRepair::rebuild() {
  if (!util_ || table_.isEmpty()) return;
  clearResults();
  const auto progress = [this](Phase phase, int percent) { showProgress(phase, percent); };
  try {
    WaitCursor wait;
    // The same progress callback drives the rebuild bar and, on success, the three verification
    // bars.
    const store::tableutil::Rebuild r = util_->rebuild(table_, progress);
    QString text = rebuildText(r);
    // Checked again at once, so the line says whether the table is sound now.
    if (r.ok) text += QLatin1Char('\n') + verificationText(util_->verify(table_, progress));
    showInformation(text);
    // A side table may have been added, and the structure's version moved on.
    fillTables(table_);
  } catch (const store::StoreError& e) {
    Dialogs::current().error(e.text());
  }
  // Runs after an error too. fillTables may have emptied the list, and then findText gives -1 and
  // the properties are not read again.
  if (tables_->findText(table_) >= 0) showProperties();
}

void TFrmTabRepair::setCounter() {
  if (!util_ || table_.isEmpty()) return;
  Dialogs& dialogs = Dialogs::current();
  try {
    store::tableutil::Counter c;
    {
      WaitCursor wait;
      c = util_->counter(table_);
    }
    if (!c.hasCounter) {
      dialogs.information(
          QStringLiteral("Tabela %1 nie ma pola z automatycznym numerem: nie ma licznika do ustawienia.").arg(table_));
      return;
    }
    // behind() is true when the counter is below the largest key; otherwise the counter is
    // reported as fine and left alone.
    if (!c.behind()) {
      dialogs.information(QStringLiteral("Wszystko OK"));
      return;
    }
    dialogs.information(QStringLiteral("AKTUALNY LICZNIK JEST: %1, POWINIEN BYĆ: %2").arg(c.counter).arg(c.largestKey));
    {
      WaitCursor wait;
      // The counter is re-read from repairCounter's result, so the last box shows the value now
      // stored.
      c = util_->repairCounter(table_);
    }
    dialogs.information(QStringLiteral("PO: AKTUALNY LICZNIK JEST: %1").arg(c.counter));
  } catch (const store::StoreError& e) {
    dialogs.error(e.text());
  }
}

void TFrmTabRepair::about() {
  // The version text is trimmed so no trailing newline is added after the program line.
  Dialogs::current().information(QStringLiteral("TabRepair - weryfikacja, przebudowa i licznik tabel bazy danych "
                                                "stacji KWZ\r\n%1")
                                     .arg(shell::TAboutBox::versionText().trimmed()),
                                 QStringLiteral("O programie TabRepair"));
}

void TFrmTabRepair::openFileDialog() {
  // The dialog starts in the open database's directory, or in the working directory before any
  // database is open.
  const QString start = directory_.isEmpty() ? QDir::currentPath() : directory_;
  const QString path =
      QFileDialog::getOpenFileName(this, QStringLiteral("Wybierz plik bazy danych"), start, fileFilter());
  // An empty path means the dialog was cancelled, and nothing changes then.
  if (!path.isEmpty()) chooseFile(path);
}

}  // namespace tabrepair
