/*
 * Edits one smoking program: its name, held in the current Tab_Programy record, and a fixed grid
 * of kRows steps whose cells stay text until saved. Each showing runs prepare, which rebuilds the
 * step-name list when the controller type changes and loads the steps for the record's Id through
 * programs_. Each editable column has its own editor widget; openEditor places it over the chosen
 * cell, and leaveEditor checks the value, writes it back and sets stepsChanged_. The event filter
 * turns Enter, Down and focus loss into these calls. On closing, requestClose either posts the
 * record and then saves gridSteps() through programs_, or cancels, and finish closes the dialog.
 */
#include "programs/tform_program.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include "common/dialogs.h"
#include "programs/programtypes.h"
#include "shell/storestep.h"
#include "store/module/datamodule1.h"

namespace programs {

namespace {

struct ColumnSpec {
  const char* header;
  int width;
};
// One entry per column, in the order of the column enum: the header caption and the design width
// in pixels. buildGrid widens a column when its caption needs more room.
constexpr ColumnSpec kColumns[TForm_Program::ColumnCount] = {
    {" Krok ", 38},        {"  Nazwa kroku ", 112}, {" Godzin", 45},      {" Minut", 45},
    {" Temp. Komory", 80}, {" Temp. Batonu ", 80},  {" Wilgotność ", 80},
};
const QString kDryingType = QStringLiteral("typ: pv900kor");
constexpr int kHeaderPadding = 14;  // the header's own margins around its caption

// What a number editor takes: its range and the message of a refusal.
struct NumberRule {
  double low;
  double high;
  bool whole;  // hours and minutes: integers, shown as they are
  const char* message;
};
// Hours and minutes must be whole numbers, so "12.5" in Minutes is refused with the minutes
// message. Chamber and core fall to the default range of 0 to 300.
NumberRule ruleOf(int column) {
  switch (column) {
    case TForm_Program::Hours:
      return {0, 99, true, "Błędna wartość. Dozwolone wartości od 0 do 99 godzin"};
    case TForm_Program::Minutes:
      return {0, 59, true, "Błędna wartość. Dozwolone wartości od 0 do 59 minut"};
    case TForm_Program::Humidity:
      // The message names 99,0 as the top: a value the grid would round to
      // 100 is refused.
      return {0, 99.0, false, "Błędna wartość. Dozwolone wartości od 0,0 do 99,0 [%]"};
    default:
      return {0, 300, false, "Błędna wartość. Dozwolone wartości od 0,0 do 300,0 [°C]"};
  }
}

// Steps' numbers end 10 pixels left of the cell's right edge.
class StepDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The step-number and name columns are painted as usual; only the numeric columns from Hours
    // onwards are drawn by hand.
    if (index.column() < TForm_Program::Hours) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString text = o.text;
    // The text is cleared so the style draws only the background, selection and focus; the text is
    // then drawn once, 10 pixels in.
    o.text.clear();
    const QWidget* w = o.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
    painter->save();
    painter->setFont(o.font);
    // Selected cells use the highlighted text colour so their numbers stay readable on the
    // selection.
    painter->setPen(o.palette.color((o.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(o.rect.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
  }
};

bool isEnterOrDown(const QKeyEvent* k) {
  // Both Enter keys and Down are caught together; eventFilter then tells Down apart when the key
  // arrives at the grid.
  return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down;
}

}  // namespace

// programs_ is built over the same data module, and all loading and saving of steps goes through
// it.
TForm_Program::TForm_Program(store::TDataModule1& dm, QWidget* parent) : QDialog(parent), dm_(dm), programs_(dm) {
  setObjectName(QStringLiteral("Form_Program"));
  setWindowTitle(QStringLiteral("Program"));

  auto* nameLabel = new QLabel(QStringLiteral("Nazwa programu:"), this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("DBEdit1"));
  name_->setMaxLength(50);
  nameLabel->setBuddy(name_);
  grid_ = new QTableWidget(kRows, ColumnCount, this);
  grid_->setObjectName(QStringLiteral("StringGrid1"));
  close_ = new QPushButton(QStringLiteral("&Zamknij"), this);
  close_->setObjectName(QStringLiteral("Bit_Zamknij"));
  close_->setAutoDefault(false);

  // The editors are children of the viewport, so the cell rectangles from visualRect can place
  // them directly.
  stepName_ = new QComboBox(grid_->viewport());
  stepName_->setObjectName(QStringLiteral("co_nazwy_cykli"));
  auto lineEditor = [this](const char* name, bool whole) {
    auto* e = new QLineEdit(grid_->viewport());
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight);
    // The validator lets hours and minutes take only digits, up to 999; leaveEditor enforces the
    // real limits of 0 to 99 and 0 to 59.
    if (whole) e->setValidator(new QIntValidator(0, 999, e));
    return e;
  };
  hours_ = lineEditor("ie", true);
  minutes_ = lineEditor("ie_min", true);
  chamber_ = lineEditor("fe_tk", false);
  core_ = lineEditor("fe_tb", false);
  humidity_ = lineEditor("fe_wi", false);
  for (QWidget* e : std::initializer_list<QWidget*>{stepName_, hours_, minutes_, chamber_, core_, humidity_}) {
    e->hide();
    // The filter lets Enter, Down and focus loss close the editor through leaveEditor.
    e->installEventFilter(this);
  }
  buildGrid();

  auto* layout = new QGridLayout(this);
  layout->addWidget(nameLabel, 0, 0);
  layout->addWidget(name_, 0, 1);
  layout->addWidget(grid_, 1, 0, 1, 2);
  layout->addWidget(close_, 2, 1, Qt::AlignRight);
  layout->setColumnStretch(1, 1);

  for (QWidget* w : std::initializer_list<QWidget*>{name_, grid_}) w->installEventFilter(this);
  connect(name_, &QLineEdit::textEdited, this, &TForm_Program::nameEdited);
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    // Grid rows are 0-based but setCursor takes 1-based rows, hence row + 1.
    setCursor(row + 1, column);
    openEditor();
  });
  connect(stepName_, &QComboBox::activated, this, &TForm_Program::chooseStepName);
  connect(close_, &QPushButton::clicked, this, &TForm_Program::requestClose);
}

void TForm_Program::buildGrid() {
  // Built-in editing is off, so cells change only through the editors that openEditor places.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setItemDelegate(new StepDelegate(grid_));
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
  QHeaderView* header = grid_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setHighlightSections(false);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  int width = 0;
  for (int c = 0; c < ColumnCount; ++c) {
    grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kColumns[c].header)));
    // The design's widths, or more where this font needs it to show the
    // whole caption (either caption of the drying chamber's columns).
    int needed = header->fontMetrics().horizontalAdvance(QString::fromUtf8(kColumns[c].header));
    if (c == Core) needed = std::max(needed, header->fontMetrics().horizontalAdvance(QStringLiteral(" Wilg. Drewna ")));
    if (c == Humidity)
      needed = std::max(needed, header->fontMetrics().horizontalAdvance(QStringLiteral(" Wilg. Komory")));
    // If " Wilg. Drewna " needs 90 pixels, Core gets max(80, 90 + 14) = 104.
    const int w = std::max(kColumns[c].width, needed + kHeaderPadding);
    grid_->setColumnWidth(c, w);
    width += w;
  }
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < ColumnCount; ++c) grid_->setItem(r, c, new QTableWidgetItem);
    // The fixed column: the step number, right-aligned in four characters.
    QTableWidgetItem* number = grid_->item(r, StepNumber);
    number->setText(QString::asprintf("%4d", r + 1));
    number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    number->setBackground(palette().button());
    // Enabled but neither selectable nor editable, so the number column can't take the cursor or
    // an editor.
    number->setFlags(Qt::ItemIsEnabled);
  }
  // All twenty steps in view at once.
  grid_->setMinimumSize(width + 2 * grid_->frameWidth(), kRows * grid_->verticalHeader()->defaultSectionSize() +
                                                             header->sizeHint().height() + 2 * grid_->frameWidth());
}

void TForm_Program::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  prepare();
}

void TForm_Program::prepare() {
  closing_ = false;
  // An editor left open from an earlier showing is hidden without taking its value.
  hideEditor();
  stepsChanged_ = false;
  const QString typeText = CurrentControllerType::instance().typeText;
  // The list is rebuilt on the first showing and whenever the controller type differs from the one
  // it was built for.
  if (!choiceBuilt_ || typeText != choiceType_) rebuildChoice(typeText);
  name_->setText(dm_.Tab_Programy->active() ? dm_.Tab_Programy->text(QStringLiteral("Nazwa_programu")) : QString());
  loadSteps();
  name_->setFocus();
}

void TForm_Program::rebuildChoice(const QString& typeText) {
  choiceType_ = typeText;
  choiceBuilt_ = true;
  // Index 0 of choice_ means no step name: loadSteps shows names only from index 1 up, and
  // chooseStepName writes an empty cell for 0.
  choice_ = stepNameChoice(typeText);
  stepName_->clear();
  stepName_->addItems(choice_);
  // The name column shows the longest name of the type whole.
  int widest = kColumns[StepName].width;
  for (const QString& name : choice_)
    widest = std::max(widest, grid_->fontMetrics().horizontalAdvance(name) + kHeaderPadding);
  grid_->setColumnWidth(StepName, widest);
  int total = 0;
  for (int c = 0; c < ColumnCount; ++c) total += grid_->columnWidth(c);
  // Widening the name column also raises the grid's minimum width, so every column stays in view.
  grid_->setMinimumWidth(total + 2 * grid_->frameWidth());
  // The drying chamber's two last columns are the wood's and the chamber's
  // humidity; their ranges stay those of the core and the humidity.
  const bool drying = typeText == kDryingType;
  grid_->horizontalHeaderItem(Core)->setText(drying ? QStringLiteral(" Wilg. Drewna ")
                                                    : QStringLiteral(" Temp. Batonu "));
  grid_->horizontalHeaderItem(Humidity)->setText(drying ? QStringLiteral(" Wilg. Komory")
                                                        : QStringLiteral(" Wilgotność "));
}

void TForm_Program::loadSteps() {
  for (int r = 1; r <= kRows; ++r)
    for (int c = StepName; c < ColumnCount; ++c) setCell(r, c, {});
  store::Dataset& t = *dm_.Tab_Programy;
  // A record being inserted, or an empty table, has no steps to load.
  if (t.active() && t.state() != store::Dataset::State::Insert && !t.isEmpty()) {
    for (const auto& [number, s] : programs_.steps(t.asInt(QStringLiteral("Id")))) {
      // Step numbers outside 1 to kRows are skipped.
      if (number < 1 || number > kRows) continue;
      setCell(number, StepName, s.stepName >= 1 && s.stepName < choice_.size() ? choice_[s.stepName] : QString());
      setCell(number, Hours, QString::number(s.hours));
      setCell(number, Minutes, QString::number(s.minutes));
      // "%3.0f" rounds to a whole number padded to three characters, so 72.6 shows as " 73".
      setCell(number, Chamber, QString::asprintf("%3.0f", static_cast<double>(s.chamber)));
      setCell(number, Core, QString::asprintf("%3.0f", static_cast<double>(s.core)));
      setCell(number, Humidity, QString::asprintf("%3.0f", static_cast<double>(s.humidity)));
    }
  }
  setCursor(1, StepName);
}

QString TForm_Program::cellText(int row, int column) const {
  // Rows are 1-based in this class's interface; row 0 or a row past kRows gives an empty string.
  const QTableWidgetItem* item = grid_->item(row - 1, column);
  return item ? item->text() : QString();
}

QString TForm_Program::headerText(int column) const { return grid_->horizontalHeaderItem(column)->text(); }

void TForm_Program::setCell(int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid_->item(row - 1, column)) item->setText(text);
}

void TForm_Program::setCursor(int row, int column) { grid_->setCurrentCell(row - 1, column); }
int TForm_Program::cursorRow() const { return grid_->currentRow() + 1; }
int TForm_Program::cursorColumn() const { return grid_->currentColumn(); }

void TForm_Program::openEditor() {
  const int row = cursorRow();
  const int column = cursorColumn();
  // An editor opens only in an editable column of a real step row.
  if (row < 1 || row > kRows || column <= StepNumber || column >= ColumnCount) return;
  // An open editor must give up its value first. If the value is refused, the new cell stays
  // closed and the focus returns to the old editor.
  if (editor_ && !leaveEditor()) return;
  editorRow_ = row;
  editorColumn_ = column;
  const QString text = cellText(row, column).trimmed();
  if (column == StepName) {
    // Some step names end in a blank: the cell is looked up as it is.
    const int at = choice_.indexOf(cellText(row, column));
    // An empty or unknown name selects index 0.
    stepName_->setCurrentIndex(text.isEmpty() || at < 0 ? 0 : at);
    editor_ = stepName_;
  } else {
    QLineEdit* e = column == Hours     ? hours_
                   : column == Minutes ? minutes_
                   : column == Chamber ? chamber_
                   : column == Core    ? core_
                                       : humidity_;
    // An empty cell starts at "0", and the text is selected so that typing replaces it.
    e->setText(text.isEmpty() ? QStringLiteral("0") : text);
    e->selectAll();
    editor_ = e;
  }
  placeEditor(editor_);
}

void TForm_Program::placeEditor(QWidget* editor) {
  const QRect cell = grid_->visualRect(grid_->model()->index(editorRow_ - 1, editorColumn_));
  // The editor spans the column's full width, and is at least its own preferred height when the
  // row is shorter.
  editor->setGeometry(cell.left(), cell.top(), grid_->columnWidth(editorColumn_),
                      std::max(cell.height(), editor->sizeHint().height()));
  editor->show();
  editor->raise();
  editor->setFocus();
}

void TForm_Program::hideEditor() {
  QWidget* e = editor_;
  // editor_ is cleared before hiding, so eventFilter does not take the focus-out that hiding
  // causes as a leave.
  editor_ = nullptr;
  if (!e) return;
  e->hide();
  grid_->setFocus();
}

bool TForm_Program::leaveEditor() {
  if (!editor_) return true;
  if (editor_ == stepName_) {
    chooseStepName(stepName_->currentIndex());
    return true;
  }
  const auto* e = static_cast<QLineEdit*>(editor_);
  const NumberRule rule = ruleOf(editorColumn_);
  QString typed = e->text().trimmed();
  // A comma works as the decimal separator: "12,5" reads as 12.5.
  typed.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = !typed.isEmpty();
  const double value = ok ? typed.toDouble(&ok) : 0.0;
  // For whole columns, 7.0 passes and 7.5 fails.
  if (ok && rule.whole) ok = value == static_cast<double>(static_cast<int>(value));
  if (!ok || value < rule.low || value > rule.high) {
    QApplication::beep();
    // refusing_ keeps the focus loss caused by the message box from starting a second check in
    // eventFilter.
    refusing_ = true;
    Dialogs::current().warning(QString::fromUtf8(rule.message));
    refusing_ = false;
    editor_->setFocus();
    return false;
  }
  setCell(editorRow_, editorColumn_,
          rule.whole ? QString::number(static_cast<int>(value)) : QString::asprintf("%3.0f", value));
  stepsChanged_ = true;
  hideEditor();
  return true;
}

void TForm_Program::chooseStepName(int index) {
  if (editor_ != stepName_) return;
  // Index 0, or an index outside the list, clears the cell.
  setCell(editorRow_, StepName, index > 0 && index < choice_.size() ? choice_[index] : QString());
  stepsChanged_ = true;
  hideEditor();
}

bool TForm_Program::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && isEnterOrDown(static_cast<QKeyEvent*>(e))) {
    const auto* key = static_cast<QKeyEvent*>(e);
    if (watched == grid_) {
      // On the grid, Down keeps its normal move to the next row; only Enter opens the editor.
      if (key->key() == Qt::Key_Down) return false;
      openEditor();
      return true;
    }
    // Anywhere else: the focus goes to the grid, closing an open editor
    // when its value is taken.
    if (watched == editor_ && !leaveEditor()) return true;
    grid_->setFocus();
    return true;
  }
  if (e->type() == QEvent::FocusOut && watched == editor_ && !refusing_ && !closing_) {
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    // The list's own drop-down and a message box are not a leave.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !leaveEditor()) {
      // A refused value gets the focus back on the next pass of the event loop, after the focus
      // change under way has finished. The QPointer skips this if the editor is gone by then.
      QPointer<QWidget> keep = editor_;
      QTimer::singleShot(0, this, [keep] {
        if (keep) keep->setFocus();
      });
    }
  }
  return QDialog::eventFilter(watched, e);
}

bool TForm_Program::editingRecord() const {
  const store::Dataset::State s = dm_.Tab_Programy->state();
  return s == store::Dataset::State::Edit || s == store::Dataset::State::Insert;
}

void TForm_Program::nameEdited(const QString& text) {
  store::Dataset& t = *dm_.Tab_Programy;
  shell::storeStep([&] {
    // Only a record in Browse is put into edit; one already in Edit or Insert is written to
    // directly.
    if (t.state() == store::Dataset::State::Browse) t.edit();
    t.setValue(QStringLiteral("Nazwa_programu"), text);
  });
}

store::ProgramSteps TForm_Program::gridSteps() const {
  store::ProgramSteps out;
  for (int r = 1; r <= kRows; ++r) {
    bool any = false;
    // A row whose editable cells are all blank is skipped.
    for (int c = StepName; c < ColumnCount; ++c) any = any || !cellText(r, c).trimmed().isEmpty();
    if (!any) continue;
    const QString name = cellText(r, StepName).trimmed();
    auto number = [&](int c) { return cellText(r, c).trimmed().toInt(); };
    // The cells hold whole numbers as loadSteps and leaveEditor write them, so toInt reads them; a
    // blank cell reads as 0.
    const int sum = number(Hours) + number(Minutes) + number(Chamber) + number(Core) + number(Humidity);
    // A row without a name counts only when something in it is not zero.
    if (name.isEmpty() && sum == 0) continue;
    kwzlink::ProgramStep s;
    // The name is looked up untrimmed, as in openEditor. A name not in the list is stored as 0.
    const int at = name.isEmpty() ? 0 : choice_.indexOf(cellText(r, StepName));
    s.stepName = static_cast<std::uint8_t>(std::max(at, 0));
    s.hours = static_cast<std::uint8_t>(number(Hours));
    s.minutes = static_cast<std::uint8_t>(number(Minutes));
    s.chamber = number(Chamber);
    s.core = number(Core);
    s.humidity = number(Humidity);
    // Steps are keyed by their 1-based row number.
    out[r] = s;
  }
  return out;
}

bool TForm_Program::requestClose() {
  // An open editor's value is taken first; if it is refused, the window stays open.
  if (!leaveEditor()) return false;
  // When neither the record nor the steps changed, there is nothing to ask and the window just
  // closes.
  if (!editingRecord() && !stepsChanged_) {
    finish();
    return true;
  }
  if (!Dialogs::current().askYesNo(QStringLiteral("Czy zapisać zmiany ?"))) {
    discardAndClose();
    return true;
  }
  return saveAndClose();
}

bool TForm_Program::saveAndClose() {
  store::Dataset& t = *dm_.Tab_Programy;
  if (editingRecord()) {
    if (name_->text().trimmed().isEmpty() && t.text(QStringLiteral("Nazwa_programu")).trimmed().isEmpty()) {
      Dialogs::current().warning(QStringLiteral("Nazwa programu nie może być pusta, uzupełnij i spróbuj ponownie !"));
      name_->setFocus();
      return false;
    }
    // A name another program of the type has is refused with the table's
    // own text; the record stays in edit and nothing of the steps is written.
    if (!shell::storeStep([&] { t.post(); }, Dialogs::Kind::Warning)) return false;
  }
  // Steps are saved only after the post succeeds. If saving them fails, the window stays open with
  // the record already posted.
  if (stepsChanged_ && !programs_.saveSteps(t.asInt(QStringLiteral("Id")), gridSteps())) return false;
  finish();
  return true;
}

void TForm_Program::discardAndClose() {
  // The record is cancelled only when it is in edit. stepsChanged_ is cleared so the grid's edits
  // are dropped with it.
  if (editingRecord()) dm_.Tab_Programy->cancel();
  stepsChanged_ = false;
  finish();
}

void TForm_Program::finish() {
  // closing_ is set before hideEditor so the filter ignores the focus-out from hiding, and the
  // close that follows passes closeEvent.
  closing_ = true;
  hideEditor();
  done(QDialog::Accepted);
}

void TForm_Program::closeEvent(QCloseEvent* e) {
  if (closing_ || requestClose()) {
    e->accept();
    return;
  }
  e->ignore();
}

// Escape goes through requestClose too, so it can ask about saving and keep the window open.
void TForm_Program::reject() { requestClose(); }

}  // namespace programs
