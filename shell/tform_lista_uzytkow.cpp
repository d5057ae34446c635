/*
 * Edits the user table through a users::UserList, which decides what the logged level may do. The
 * window shows a grid of records, three edit boxes, a navigator of tool buttons and a password
 * button. Each action goes through list_, and showRecord() then copies the current record back
 * into the boxes and the grid selection. A dataset listener also calls showRecord() on every table
 * change. syncing_ keeps the selection changes made by showRecord() from being read back as
 * clicks. Moving first posts any pending edit, and closing asks whether to save one.
 */
#include "shell/tform_lista_uzytkow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "common/dialogs.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "shell/shellwindows.h"
#include "shell/storestep.h"
#include "shell/tform_zmiana_hasla.h"
#include "store/engine/datasetmodel.h"
#include "store/module/datamodule1.h"

namespace shell {

namespace {

// Field names of the user table, shared by the model columns, the boxes and the record reads.
const QString kCode = QStringLiteral("Kod_Oper");
const QString kName = QStringLiteral("Nazwisko_Imie");
const QString kLevel = QStringLiteral("Uprawnienia");

// A record being edited or inserted counts as a record to show, even when the table is otherwise
// empty.
bool editing(const store::Dataset& t) {
  return t.state() == store::Dataset::State::Edit || t.state() == store::Dataset::State::Insert;
}

}  // namespace

TForm_Lista_Uzytkow::TForm_Lista_Uzytkow(Session& session, QWidget* parent)
    : QDialog(parent), list_(*session.dataModule->Tab_Haslo, session.level, session.userCode) {
  setObjectName(QStringLiteral("Form_Lista_Uzytkow"));
  setWindowTitle(QStringLiteral("Lista użytkowników"));
  // This is the default password dialog; it can be replaced after construction.
  askPassword = &TForm_Zmiana_hasla::run;
  store::Dataset& users = list_.table();

  // The grid model lists only these three columns, so the password field never appears.
  model_ = new store::DatasetModel(users, {kCode, kName, QStringLiteral("Modyfikacja")}, this);
  model_->setTitles({QStringLiteral("Użytkownik:"), QStringLiteral("Nazwisko, imię:"), QStringLiteral("Modyfikacja")});
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("DBGrid1"));
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The grid is read-only; the boxes below are the only way to edit a record.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  // Wide enough for a code, a full name and a date with its time.
  grid_->setColumnWidth(0, 110);
  grid_->setColumnWidth(1, 220);
  // The minimum width of 480 keeps at least 150 pixels for the stretched last column.
  grid_->setMinimumWidth(110 + 220 + 150);

  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  auto* codeLabel = label("L_Uzytkownik", QStringLiteral("Użytkownik:"));
  auto* nameLabel = label("L_Nazwisko", QStringLiteral("Nazwisko, imię:"));
  auto* levelLabel = label("L_Poziom", QStringLiteral("Poziom uprawnień:"));
  code_ = new QLineEdit(this);
  code_->setObjectName(QStringLiteral("DBEdit_Kod"));
  // The box length follows the field width the table declares, falling back to 20 (code) or 30
  // (name) when the field is not found.
  code_->setMaxLength(users.field(kCode) ? users.field(kCode)->width : 20);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("DBEdit_Nazwisko"));
  name_->setMaxLength(users.field(kName) ? users.field(kName)->width : 30);
  level_ = new QComboBox(this);
  level_->setObjectName(QStringLiteral("DBComboBox_Poziom"));
  level_->addItems(users::levelTexts());
  codeLabel->setBuddy(code_);
  nameLabel->setBuddy(name_);
  levelLabel->setBuddy(level_);

  navigator_ = new QWidget(this);
  navigator_->setObjectName(QStringLiteral("DBNavigator1"));
  auto* navLayout = new QHBoxLayout(navigator_);
  navLayout->setContentsMargins(0, 0, 0, 0);
  auto navButton = [this, navLayout](const char* name, const QString& text, const QString& tip,
                                     std::function<void()> action) {
    auto* b = new QToolButton(navigator_);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(tip);
    navLayout->addWidget(b);
    // Each button keeps its own action; the navigator's enabled state covers all eight at once.
    connect(b, &QToolButton::clicked, this, std::move(action));
  };
  navButton("nbFirst", QStringLiteral("|◀"), QStringLiteral("Pierwszy"), [this] { first(); });
  navButton("nbPrior", QStringLiteral("◀"), QStringLiteral("Poprzedni"), [this] { prior(); });
  navButton("nbNext", QStringLiteral("▶"), QStringLiteral("Następny"), [this] { next(); });
  navButton("nbLast", QStringLiteral("▶|"), QStringLiteral("Ostatni"), [this] { last(); });
  navButton("nbInsert", QStringLiteral("+"), QStringLiteral("Dodaj"), [this] { insertUser(); });
  navButton("nbDelete", QStringLiteral("−"), QStringLiteral("Usuń"), [this] { deleteUser(); });
  navButton("nbPost", QStringLiteral("✓"), QStringLiteral("Zapisz"), [this] { postEdit(); });
  navButton("nbCancel", QStringLiteral("✗"), QStringLiteral("Anuluj"), [this] { cancelEdit(); });
  navLayout->addStretch();

  passwordButton_ = new QPushButton(QStringLiteral("Hasło"), this);
  passwordButton_->setObjectName(QStringLiteral("B_Haslo"));
  auto* closeButton = new QPushButton(QStringLiteral("Zamknij"), this);
  closeButton->setObjectName(QStringLiteral("B_Zamknij"));
  // Enter posts the pending edit; no button takes it over.
  passwordButton_->setAutoDefault(false);
  closeButton->setAutoDefault(false);

  auto* boxes = new QGridLayout;
  boxes->addWidget(codeLabel, 0, 0);
  boxes->addWidget(code_, 0, 1);
  boxes->addWidget(nameLabel, 1, 0);
  boxes->addWidget(name_, 1, 1);
  boxes->addWidget(levelLabel, 2, 0);
  boxes->addWidget(level_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(passwordButton_);
  buttons->addStretch();
  buttons->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(navigator_);
  layout->addWidget(grid_);
  layout->addLayout(boxes);
  layout->addLayout(buttons);

  // textEdited fires only for user typing, not for setText. This keeps showRecord() from feeding
  // its own values back into setCode and setName.
  connect(code_, &QLineEdit::textEdited, this, [this](const QString& t) { setCode(t); });
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { setName(t); });
  // activated, unlike currentIndexChanged, fires only for a user choice, so showRecord()'s
  // setCurrentIndex does not loop back.
  connect(level_, &QComboBox::activated, this, [this](int i) { setLevelChoice(i); });
  connect(passwordButton_, &QPushButton::clicked, this, [this] { changePassword(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    // A row change is taken as a click only when showRecord() is not the one setting the
    // selection.
    if (!syncing_ && current.isValid()) moveToRow(current.row());
  });

  // Only administrators above 100 see the others; everybody else sees and
  // may change no more than the password of their own record.
  const bool editor = list_.canEdit();
  // A non-editor gets no grid and no enabled boxes or navigator; only the password button stays
  // usable.
  grid_->setVisible(editor);
  code_->setEnabled(editor);
  name_->setEnabled(editor);
  level_->setEnabled(editor);
  navigator_->setEnabled(editor);

  // The listener captures `this`, so the destructor removes it by the id kept here.
  listener_ = users.addListener([this](store::Dataset::Change) { showRecord(); });
  // Starts on the logged user's record. If that record is not found, an editor starts on the first
  // record and anyone else stays where the table is. A store failure is shown as a warning, and
  // the window still opens.
  storeStep(
      [&] {
        if (!list_.gotoLoggedUser() && editor) users.first();
      },
      Dialogs::Kind::Warning);
  // Called directly as well, because the initial move may cause no change notification.
  showRecord();
}

TForm_Lista_Uzytkow::~TForm_Lista_Uzytkow() { list_.table().removeListener(listener_); }

void TForm_Lista_Uzytkow::showRecord() {
  store::Dataset& users = list_.table();
  // With an inactive table, or an empty one not being edited, the boxes are cleared and the level
  // box shows no choice.
  const bool any = users.active() && (editing(users) || !users.isEmpty());
  // syncing_ is set before the selection change below, so the currentRowChanged handler skips
  // moveToRow.
  syncing_ = true;
  code_->setText(any ? users.text(kCode) : QString());
  name_->setText(any ? users.text(kName) : QString());
  level_->setCurrentIndex(any ? users::choiceOfLevel(users.asInt(kLevel)) : -1);
  // While an edit or insert is pending, the grid selection is left as it was.
  const int row = any && !editing(users) ? model_->currentRow() : -1;
  if (row >= 0)
    grid_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  syncing_ = false;
}

bool TForm_Lista_Uzytkow::move(const std::function<void()>& step) {
  // A pending edit is posted first. If the post is refused, or the step fails, the record stays
  // where it was and false is returned.
  if (!list_.post() || !storeStep(step, Dialogs::Kind::Warning)) return false;
  showRecord();
  return true;
}

bool TForm_Lista_Uzytkow::first() {
  return move([this] { list_.table().first(); });
}
bool TForm_Lista_Uzytkow::prior() {
  return move([this] { list_.table().prior(); });
}
bool TForm_Lista_Uzytkow::next() {
  return move([this] { list_.table().next(); });
}
bool TForm_Lista_Uzytkow::last() {
  return move([this] { list_.table().last(); });
}

bool TForm_Lista_Uzytkow::moveToRow(int row) {
  return move([this, row] {
    store::Dataset& users = list_.table();
    // recNo is taken as 1-based. Example: at record 3, a click on row 0 gives moveBy(0 + 1 - 3) =
    // moveBy(-2), which reaches record 1.
    const int at = users.recNo();
    if (at > 0)
      users.moveBy(row + 1 - at);
    else {
      // With no record number, the move starts from the first record and steps `row` times.
      users.first();
      users.moveBy(row);
    }
  });
}

bool TForm_Lista_Uzytkow::insertUser() {
  const bool done = list_.insert();
  showRecord();
  // The focus goes to the code box only when a record was actually inserted.
  if (done) code_->setFocus();
  return done;
}

bool TForm_Lista_Uzytkow::deleteUser() {
  // The permission check comes before anything else, including the question.
  if (!permissions::require(list_.canEdit())) return false;
  store::Dataset& users = list_.table();
  // An empty table has nothing to delete unless an insert is pending.
  if (users.isEmpty() && !editing(users)) return false;
  // The code is read before removal so the question can name the user.
  const QString who = users.text(kCode);
  if (!Dialogs::current().askYesNo(QStringLiteral("Usunąć użytkownika %1 ?").arg(who))) return false;
  const bool done = list_.remove();
  showRecord();
  return done;
}

bool TForm_Lista_Uzytkow::postEdit() {
  const bool done = list_.post();
  showRecord();
  return done;
}

void TForm_Lista_Uzytkow::cancelEdit() {
  list_.cancel();
  showRecord();
}

bool TForm_Lista_Uzytkow::setCode(const QString& code) {
  const bool done = list_.setCode(code);
  // On a refusal, the box is reset to the stored value. On success, it keeps what was typed.
  if (!done) showRecord();
  return done;
}

bool TForm_Lista_Uzytkow::setName(const QString& name) {
  const bool done = list_.setName(name);
  if (!done) showRecord();
  return done;
}

bool TForm_Lista_Uzytkow::setLevelChoice(int index) {
  const bool done = list_.setLevel(users::levelOfChoice(index));
  // showRecord() runs either way, so the level box always shows the level actually stored.
  showRecord();
  return done;
}

bool TForm_Lista_Uzytkow::changePassword() {
  // Only a user allowed to change this record's password gets the dialog; the stored hash is
  // handed to it.
  if (!permissions::require(list_.mayChangePassword())) return false;
  // An empty askPassword is treated like a cancelled dialog.
  const std::optional<QString> password = askPassword ? askPassword(list_.storedPassword(), this) : std::nullopt;
  if (!password) {
    Dialogs::current().warning(users::passwordNotChangedText());
    return false;
  }
  // A refused setPassword gives false without the "not changed" warning above.
  const bool done = list_.setPassword(*password);
  showRecord();
  return done;
}

bool TForm_Lista_Uzytkow::mayClose() {
  // Without a pending edit, cancel() is still called before the window closes.
  if (!list_.pending()) {
    list_.cancel();
    return true;
  }
  // Yes posts the edit, and a refused post keeps the window open. No discards the edit and closes.
  if (Dialogs::current().askYesNo(users::saveChangesQuestion())) {
    if (!postEdit()) return false;
  } else {
    cancelEdit();
  }
  return true;
}

void TForm_Lista_Uzytkow::reject() {
  // Escape, "Zamknij" and the window's close all end here, because QDialog's close event calls
  // reject().
  if (mayClose()) QDialog::reject();
}

void TForm_Lista_Uzytkow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter is consumed here and never reaches QDialog, so no default button is pressed.
      postEdit();
      return;
    case Qt::Key_Insert:
      // Insert is swallowed for non-editors rather than passed on.
      if (list_.canEdit()) insertUser();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void ShowUserList(Session& session, QWidget* owner) {
  // Without a data module or a user table, no window is shown.
  if (!session.dataModule || !session.dataModule->Tab_Haslo) return;
  TForm_Lista_Uzytkow window(session, owner);
  // The window is modal and lives on the stack until exec() returns.
  window.exec();
}

}  // namespace shell
