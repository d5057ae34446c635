/*
 * Edits the setup of one controller. A combo picks the controller from the logger table; its
 * Tab_Setup record is located and its functions are shown in a grid, and Popraw writes an edited
 * value into that record. Read, Compare and Send each start a TWatekRs thread over transfer_, show
 * a progress window and mark the window busy. The thread posts msg::Completion, which completed()
 * routes to readDone, compareDone or sendDone; when the thread ends, workerEnded is called.
 * Unsaved changes to the record must be settled, by posting or cancelling them, before the
 * controller is switched or the window closes, and closing is refused while busy. Window geometry
 * and two column widths are kept in an INI file.
 */
#include "controllers/tformsetupd.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/loadcurrentcontroller.h"
#include "controllers/tform_proces_infd.h"
#include "controllers/tform_setup_porownanie.h"
#include "controllers/tformsetupedit.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/twatekrs.h"
#include "shell/session.h"
#include "shell/storestep.h"
#include "store/module/datamodule1.h"

namespace controllers {

using kwzlink::ControllerLink;
using kwzlink::ResultCode;
namespace rc = kwzlink::rc;

namespace {

// Grid column order. Columns is the count used to size the table.
enum Column { Number, Name, Value, Columns };

constexpr int kMinimumWidth = 515;
constexpr int kMinimumHeight = 300;
constexpr int kCloseFromRight = 100;
// The longest time the destructor waits for a running thread to finish after asking it to stop.
constexpr int kWorkerEndWaitMs = 5000;
// The INI group under which the placement is read and written.
const char kPlacementGroup[] = "KWZ_Setup";

QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(align);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// A missing date shows as empty text.
QString dateText(const std::optional<DateTime>& dt) { return dt ? dt->dateTimeText() : QString(); }

}  // namespace

TFormSetupD::TFormSetupD(shell::Session& session, QWidget* parent)
    : QDialog(parent),
      session_(session),
      setup_(*session.dataModule->Tab_Setup),
      editValue_(&TFormSetupEdit::edit),
      showComparison_([](TForm_Setup_Porownanie& w) { w.exec(); }) {
  setObjectName(QStringLiteral("FormSetupD"));
  setWindowTitle(QStringLiteral("Setup"));

  controllerLabel_ = new QLabel(QStringLiteral("Sterownik"), this);
  controllerLabel_->setObjectName(QStringLiteral("Label_Sterownik"));
  controllers_ = new QComboBox(this);
  controllers_->setObjectName(QStringLiteral("ComboBox_Sterownik"));
  controllers_->setMinimumWidth(220);
  typeLabel_ = new QLabel(QStringLiteral("Typ sterownika"), this);
  typeLabel_->setObjectName(QStringLiteral("Label_Typ"));
  typeName_ = new QLabel(this);
  typeName_->setObjectName(QStringLiteral("Label_TypSterownika"));
  QFont bold = typeName_->font();
  bold.setBold(true);
  typeName_->setFont(bold);

  grid_ = new QTableWidget(0, Columns, this);
  grid_->setObjectName(QStringLiteral("StringGrid1"));
  grid_->setHorizontalHeaderLabels({QString(), QStringLiteral("Nazwa funkcji"), QStringLiteral("Wartość")});
  grid_->verticalHeader()->hide();
  // Rows of one line each, as many functions in sight as the window takes.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setColumnWidth(Number, 56);
  grid_->setColumnWidth(Name, 330);
  grid_->setColumnWidth(Value, 150);
  grid_->horizontalHeader()->setStretchLastSection(true);
  unknown_ = new QLabel(QStringLiteral("Nieznane urządzenie"), this);
  unknown_->setObjectName(QStringLiteral("Label_Nieznane"));
  unknown_->setAlignment(Qt::AlignCenter);
  QFont large = unknown_->font();
  large.setPointSize(large.pointSize() + 6);
  large.setBold(true);
  unknown_->setFont(large);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  auto* gridPage = new QWidget(pages_);
  gridPage->setObjectName(QStringLiteral("TabSheet_Setup"));
  auto* gridLayout = new QVBoxLayout(gridPage);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->addWidget(grid_);
  auto* unknownPage = new QWidget(pages_);
  unknownPage->setObjectName(QStringLiteral("TabSheet_Nieznane"));
  auto* unknownLayout = new QVBoxLayout(unknownPage);
  unknownLayout->addWidget(unknown_);
  pages_->addWidget(gridPage);
  pages_->addWidget(unknownPage);

  const auto button = [this](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  edit_ = button(QStringLiteral("&Popraw"), "Bit_Popraw");
  read_ = button(QStringLiteral("Czytaj"), "Bit_Czytaj");
  send_ = button(QStringLiteral("&Wyślij"), "Bit_Wyslij");
  compare_ = button(QStringLiteral("Po&równaj"), "Bit_Porownaj");
  help_ = button(QStringLiteral("&Pomoc"), "Bit_Pomoc");
  help_->setEnabled(false);  // no manual is installed with the program
  close_ = button(QStringLiteral("Zamknij"), "Bit_Zamknij");
  animation_ = new QProgressBar(this);
  animation_->setObjectName(QStringLiteral("Animate1"));
  animation_->setRange(0, 0);  // runs without an end while a transaction does
  animation_->setTextVisible(false);
  animation_->setMaximumWidth(120);
  QSizePolicy keep = animation_->sizePolicy();
  // The hidden animation keeps its space, so the buttons do not shift when it appears.
  keep.setRetainSizeWhenHidden(true);
  animation_->setSizePolicy(keep);
  animation_->hide();

  modifiedLabel_ = new QLabel(QStringLiteral("Modyfikacja"), this);
  modifiedLabel_->setObjectName(QStringLiteral("Label_Modyfikacja"));
  modified_ = new QLabel(this);
  modified_->setObjectName(QStringLiteral("DBText_Modyfikacja"));
  sentLabel_ = new QLabel(QStringLiteral("Data wysłania:"), this);
  sentLabel_->setObjectName(QStringLiteral("Label_DataWysl"));
  sent_ = new QLabel(this);
  sent_->setObjectName(QStringLiteral("DBText_DataWysl"));

  auto* top = new QGridLayout;
  top->addWidget(controllerLabel_, 0, 0);
  top->addWidget(controllers_, 0, 1);
  top->addWidget(typeLabel_, 0, 2);
  top->addWidget(typeName_, 0, 3);
  top->setColumnStretch(3, 1);
  top->addWidget(modifiedLabel_, 1, 0);
  top->addWidget(modified_, 1, 1);
  top->addWidget(sentLabel_, 1, 2);
  top->addWidget(sent_, 1, 3);
  auto* actions = new QHBoxLayout;
  for (QPushButton* b : {edit_, read_, send_, compare_}) actions->addWidget(b);
  actions->addWidget(animation_);
  actions->addStretch();
  actions->addWidget(help_);
  actions->addWidget(close_);
  // The close button keeps its distance from the right edge as the window grows.
  actions->addSpacing(kCloseFromRight - 2 * actions->spacing());
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(pages_, 1);
  layout->addLayout(actions);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(640, 560);

  // One comparison dialog, a child of this window, is reused for every compare. compareDone clears
  // it before refilling.
  comparison_ = new TForm_Setup_Porownanie(this);

  // activated fires only on a user's choice, so the setCurrentIndex calls inside changeController
  // do not start it again.
  connect(controllers_, &QComboBox::activated, this, [this](int i) { changeController(i); });
  // currentRow() is -1 when no row is selected, and editFunction refuses that.
  connect(edit_, &QPushButton::clicked, this, [this] { editFunction(grid_->currentRow()); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { editFunction(row); });
  connect(read_, &QPushButton::clicked, this, [this] { read(); });
  connect(send_, &QPushButton::clicked, this, [this] { send(); });
  connect(compare_, &QPushButton::clicked, this, [this] { compare(); });
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  // Loaded after the default column widths are set, so stored widths replace them.
  loadPlacement();
}

TFormSetupD::~TFormSetupD() {
  // The worker posts to this window and fills its transfer block: it must be gone first.
  if (worker_) {
    // Asks the link to stop, then waits at most kWorkerEndWaitMs for the thread.
    ControllerLink::instance().InterruptRequest = true;
    worker_->wait(QDeadlineTimer(kWorkerEndWaitMs));
  }
  // Closes any progress window still open, so it does not outlive this window.
  closeProgress();
  // Unsaved edits are dropped here, not posted. A normal close asks about them first, through
  // mayClose.
  if (unsaved()) setup_.cancel();
}

TForm_Proces_Infd* TFormSetupD::progressWindow() const { return progress_; }

void TFormSetupD::closeProgress() {
  // The progress window frees itself on 0/0. Clearing progress_ keeps a second close from being
  // posted.
  if (progress_) postMessage(progress_, msg::Progress, 0, 0);
  progress_ = nullptr;
}

void TFormSetupD::prepare() {
  // The function names are loaded first because buildGrid reads them from functions_.
  shell::storeStep([this] { functions_ = store::SetupFunctions::load(setup_.database()); });
  QStringList names;
  store::Dataset& t = *session_.dataModule->Tab_logger;
  shell::storeStep([&] {
    if (!t.active()) t.open();
    for (const store::Row& r : t.readRange(0, t.recordCount()))
      names.append(store::Record(t, r).text(QStringLiteral("NazwaSterow")));
  });
  controllers_->clear();
  controllers_->addItems(names);
  // The controller chosen in the device chooser.
  const kwzlink::CurrentController chosen = ControllerLink::instance().Current;
  // indexOf gives -1 when the controller picked in the device chooser is not in the table. The
  // combo is then left with no selection and no controller is loaded.
  const int index = static_cast<int>(names.indexOf(chosen.name));
  controllers_->setCurrentIndex(index);
  if (index >= 0) changeController(index);
}

bool TFormSetupD::changeController(int index) {
  if (busy() || index < 0 || index >= controllers_->count()) return false;
  // previous is the combo index of the controller shown until now, or -1 if none. keepPrevious
  // puts the combo back on it and reports failure.
  const int previous = static_cast<int>(controllers_->findText(current_.name));
  const auto keepPrevious = [&] {
    controllers_->setCurrentIndex(previous);
    return false;
  };
  store::Dataset& t = *session_.dataModule->Tab_logger;
  bool located = false;
  QString typeText;
  // A false result from storeStep means the store step failed. The controller shown until now then
  // stays.
  if (!shell::storeStep([&] {
        t.checkBrowseMode();
        located = t.locate({QStringLiteral("NazwaSterow")}, {controllers_->itemText(index)});
        if (located) typeText = t.text(QStringLiteral("TypSterow"));
      }))
    return keepPrevious();
  if (!located) {
    Dialogs::current().error(QStringLiteral("Błąd inicjacji parametrów sterownika !"));
    return keepPrevious();
  }
  // Read from the row that locate moved the table to.
  const int id = t.asInt(QStringLiteral("Id_numer"));
  // The changes in hand belong to the controller shown until now.
  if (unsaved() && !settleChanges(false)) return keepPrevious();
  // Each step after this one can still fail and fall back to the previous controller. By then the
  // changes have already been posted or dropped.
  if (!shell::storeStep([&] { store::locateSetupRecord(setup_, id); })) return keepPrevious();
  if (!LoadCurrentController(t)) return keepPrevious();
  // current_ takes its copy only after LoadCurrentController succeeds, so a failed load leaves the
  // old controller in place.
  current_ = ControllerLink::instance().Current;

  typeIndex_ = kwzlink::TypeIndex(typeText);
  set_ = store::setupFunctionSet(typeIndex_);
  if (set_.page == store::SetupPage::Unknown) {
    pages_->setCurrentIndex(1);
    // An unknown type whose text is not empty shows no name, only the unknown page. An empty type
    // text shows a question mark instead.
    typeName_->setText(typeText.trimmed().isEmpty() ? QStringLiteral("Typ sterownika ? ") : QString());
  } else {
    pages_->setCurrentIndex(0);
    typeName_->setText(QStringLiteral(" ") + kwzlink::TypeDisplayName(typeText));
  }
  // Set only on success, after the combo may have been moved back by an earlier step.
  controllers_->setCurrentIndex(index);
  buildGrid();
  fillValues();
  showDates();
  return true;
}

void TFormSetupD::buildGrid() {
  grid_->clearContents();
  // The grid is listed only when the type has a function range whose first function has a name.
  // Otherwise one blank row is shown.
  const bool listed = set_.firstId >= 0 && set_.count > 0 && functions_.name(set_.firstId).has_value();
  // The number of rows is the type's count, capped at kSetupFunctions.
  const int rows = listed ? std::min(set_.count, store::kSetupFunctions) : 1;
  grid_->setRowCount(rows);
  for (int n = 0; n < rows; ++n) {
    // Rows are numbered from 0, so row 5 reads "F - 05".
    grid_->setItem(n, Number, cell(listed ? QString::asprintf("F - %02d", n) : QString()));
    grid_->setItem(n, Name, cell(listed ? functions_.name(set_.firstId + n).value_or(QString()) : QString()));
    grid_->setItem(n, Value, cell(QString(), Qt::AlignRight | Qt::AlignVCenter));
  }
  if (listed) grid_->setCurrentCell(0, Name);
}

void TFormSetupD::fillValues() {
  // Without a named first function the Value cells stay blank.
  if (set_.firstId < 0 || !functions_.name(set_.firstId)) return;
  store::SetupValues values{};
  if (!shell::storeStep([&] { values = store::setupValues(setup_); })) return;
  for (int n = 0; n < grid_->rowCount(); ++n) {
    QTableWidgetItem* item = grid_->item(n, Value);
    if (!item) continue;
    // Row n shows value n of the record, as text decoded by function firstId + n.
    item->setText(functions_.valueText(set_.firstId + n, values[static_cast<std::size_t>(n)]));
    if (n >= kwzlink::SetupTransfer::kTravelling) {
      // Kept on the PC only: no read brings it, no send takes it.
      item->setForeground(Qt::gray);
      item->setToolTip(QStringLiteral("Funkcja nie jest przesyłana do sterownika"));
      grid_->item(n, Number)->setForeground(Qt::gray);
    }
  }
}

void TFormSetupD::showDates() {
  shell::storeStep([this] {
    modified_->setText(dateText(setup_.asDateTime(QStringLiteral("DATA_MODYF"))));
    sent_->setText(dateText(setup_.asDateTime(QStringLiteral("DATA_WYSL"))));
  });
}

bool TFormSetupD::unsaved() const {
  // The Edit and Insert states mean the record holds changes not yet posted.
  return setup_.state() == store::Dataset::State::Edit || setup_.state() == store::Dataset::State::Insert;
}

QString TFormSetupD::recordOwnerName() {
  QString name;
  shell::storeStep([&] { name = session_.dataModule->SetupControllerName(); });
  return name;
}

bool TFormSetupD::settleChanges(bool withCancel) {
  const QString question =
      QStringLiteral("Czy chcesz zapisać zmiany setupu na PC dla sterownika: %1 ?").arg(recordOwnerName());
  Dialogs::Answer answer = Dialogs::Answer::No;
  // With withCancel the user can also cancel, which returns false and keeps the changes. Without
  // it the only answers are Yes and No.
  if (withCancel)
    answer = Dialogs::current().askYesNoCancel(question);
  else
    answer = Dialogs::current().askYesNo(question) ? Dialogs::Answer::Yes : Dialogs::Answer::No;
  switch (answer) {
    case Dialogs::Answer::Yes:
      // A post the store refuses keeps the changes (and the window) for another try.
      return shell::storeStep([this] { setup_.post(); });
    case Dialogs::Answer::No:
      shell::storeStep([this] { setup_.cancel(); });
      // The grid and dates are reloaded from the record as it was before the changes.
      fillValues();
      showDates();
      return true;
    default:
      return false;
  }
}

bool TFormSetupD::editFunction(int row) {
  // Refused while busy, when the type has no function range, or when the row is outside both the
  // grid and kSetupFunctions.
  if (busy() || set_.firstId < 0 || row < 0 || row >= grid_->rowCount() || row >= store::kSetupFunctions) return false;
  if (!functions_.name(set_.firstId)) return false;
  store::SetupValues values{};
  if (!shell::storeStep([&] { values = store::setupValues(setup_); })) return false;
  // The dialog gets the function's description and its current value. An empty result leaves the
  // record as it was.
  const std::optional<int> chosen =
      editValue_(functions_.function(set_.firstId + row), values[static_cast<std::size_t>(row)], this);
  if (!chosen) return false;
  if (!shell::storeStep([&] { store::setSetupValue(setup_, row, *chosen); })) return false;
  // Only the Value column is refreshed. The record now differs from the store until it is posted.
  fillValues();
  return true;
}

bool TFormSetupD::read() { return startCommand(Operation::Read, kwzlink::command::ReadSetup); }

// Compare reads the controller's setup the same way Read does. Only compareDone differs in what it
// does with transfer_.
bool TFormSetupD::compare() { return startCommand(Operation::Compare, kwzlink::command::ReadSetup); }

bool TFormSetupD::send() {
  // Refused while busy or when no controller has been loaded (id 0).
  if (busy() || current_.id == 0) return false;
  bool filled = false;
  store::SetupValues values{};
  if (!shell::storeStep([&] {
        filled = store::setupFilled(setup_);
        values = store::setupValues(setup_);
      }))
    return false;
  // A record nobody read nor edited holds the zeros it was made with; sent,
  // they would become the controller's setup and could stop its chamber.
  if (!filled && !Dialogs::current().askYesNoDefaultNo(
                     QStringLiteral("Setup sterownika %1 na PC nie był odczytany ani zmieniany (same zera).\r\n"
                                    "Czy mimo to wysłać go do sterownika?")
                         .arg(current_.name)))
    return false;
  // This question is asked every time, after the all-zeros warning when there was one.
  if (!Dialogs::current().askYesNo(QStringLiteral("Wysłać SETUP do sterownika: %1").arg(current_.name))) return false;
  // transfer_ is filled before the thread starts, because the thread works on it through its
  // address.
  transfer_ = store::transferOf(values);
  return startCommand(Operation::Send, kwzlink::command::SendSetup);
}

bool TFormSetupD::startCommand(Operation operation, int command) {
  if (busy() || current_.id == 0) return false;
  // Points the link's current controller back at the one shown, before the thread starts.
  ControllerLink::instance().Current = current_;
  setBusy(operation);
  const QString doing = operation == Operation::Send      ? QStringLiteral("Wysyłanie setupu do sterownika")
                        : operation == Operation::Compare ? QStringLiteral("Porównanie setupu ze sterownikiem")
                                                          : QStringLiteral("Odczyt setupu ze sterownika");
  // A 0..0 range gives a progress window with no gauge. This window is its notify target, so its
  // cancel button reaches event() as ProgressCancel.
  progress_ =
      ShowProgressWindow(0, 0, QStringLiteral("Proszę czekać ...: ") + current_.name, QString(), doing, this, true);
  // The address of transfer_ is passed as an integer. The completion brings it back in wParam,
  // where event() compares it.
  auto* worker = new kwzlink::TWatekRs(true, this, reinterpret_cast<std::intptr_t>(&transfer_), command, current_.port,
                                       current_.address, current_.speed, current_.protocol);
  worker_ = worker;
  // The end of an earlier worker can arrive after the next command started
  // (its completion came first and freed the buttons): only the end of the
  // command in hand may end the busy state. The window may be gone by then.
  worker->setOnTerminate([self = QPointer<TFormSetupD>(this), worker] {
    if (self && self->worker_ == worker) self->workerEnded();
  });
  // Started only after the terminate callback is attached, so the thread's end cannot be missed.
  worker->start(QThread::LowestPriority);
  return true;
}

void TFormSetupD::setBusy(Operation operation) {
  operation_ = operation;
  const bool idle = operation == Operation::None;
  // None re-enables these controls. Any other operation disables them, including the close button
  // and the controller choice.
  for (QWidget* w : std::initializer_list<QWidget*>{edit_, read_, compare_, send_, close_, controllers_})
    w->setEnabled(idle);
  animation_->setVisible(!idle);
}

bool TFormSetupD::event(QEvent* e) {
  if (const PostedMessage* m = PostedMessage::of(e)) {
    // A completion is taken only when it names this window's transfer_ and a command is running. A
    // late or unrelated completion is dropped.
    if (m->message == msg::Completion && m->wParam == reinterpret_cast<std::intptr_t>(&transfer_) && busy())
      completed(static_cast<ResultCode>(m->lParam));
    else if (m->message == msg::ProgressCancel && busy())
      ControllerLink::instance().InterruptRequest = true;
    // Every posted message is consumed here, whatever its kind, and does not reach QDialog.
    return true;
  }
  return QDialog::event(e);
}

void TFormSetupD::workerEnded() {
  worker_ = nullptr;
  // Every command completes before its thread ends; one that did not leaves
  // nothing to go by, but the window must not stay busy.
  if (busy()) setBusy(Operation::None);
  // Also closes the progress window if no completion has already done so.
  closeProgress();
}

void TFormSetupD::completed(ResultCode result) {
  // The operation is kept before setBusy resets operation_ to None.
  const Operation done = operation_;
  setBusy(Operation::None);
  closeProgress();
  if (result != rc::Ok) {
    // On failure the record is left as it was and no result step runs.
    Dialogs::current().error(kwzlink::ResultText(result));
    return;
  }
  switch (done) {
    case Operation::Read:
      readDone();
      break;
    case Operation::Send:
      sendDone();
      break;
    case Operation::Compare:
      compareDone();
      break;
    case Operation::None:
      break;
  }
}

void TFormSetupD::readDone() {
  try {
    // The record in hand is this controller's, unless something moved the table meanwhile.
    if (!unsaved() && setup_.asInt(QStringLiteral("ID_STEROWNIKA")) != current_.id)
      store::locateSetupRecord(setup_, current_.id);
    // The values read are taken into the setup record. A store error here shows an error dialog
    // and leaves the grid as it was.
    store::takeReadSetup(setup_, transfer_);
  } catch (const store::StoreError&) {
    Dialogs::current().error(QStringLiteral("Write Error"));
    return;
  }
  fillValues();
  Dialogs::current().information(QStringLiteral("Setup - odczytany"));
}

void TFormSetupD::sendDone() {
  const bool stored = shell::storeStep([this] {
    // A record not yet in edit is put into edit so that the send date can be posted. Unsaved
    // changes are posted along with it.
    if (!unsaved()) setup_.edit();
    setup_.setDateTime(QStringLiteral("DATA_WYSL"), Clock::current().now());
    setup_.post();
  });
  // The dates are shown again whether or not the post went through.
  showDates();
  if (!stored) return;
  QString text = QStringLiteral("Setup - wysłany");
  // What the grid shows beyond F59 stays on the PC: it must not look sent.
  if (set_.count > kwzlink::SetupTransfer::kTravelling)
    text += QStringLiteral("\r\nFunkcje F60 - F%1 nie są przesyłane do sterownika.").arg(set_.count - 1);
  Dialogs::current().information(text);
}

void TFormSetupD::compareDone() {
  store::SetupValues values{};
  if (!shell::storeStep([&] { values = store::setupValues(setup_); })) return;
  const QList<store::SetupDifference> differences = store::compareSetup(values, transfer_);
  if (differences.isEmpty()) {
    Dialogs::current().information(QStringLiteral("Setup na komputerze i w sterowniku wyglądają jednakowo!"));
    return;
  }
  comparison_->clear();
  for (const store::SetupDifference& d : differences) {
    // Names come from the grid. A function number beyond its rows gets an empty name.
    const QTableWidgetItem* name = d.function < grid_->rowCount() ? grid_->item(d.function, Name) : nullptr;
    comparison_->addDifference(d.function, name ? name->text() : QString(), d.controller, d.pc);
  }
  showComparison_(*comparison_);
}

bool TFormSetupD::mayClose() {
  if (busy()) return false;
  // Cancel, or a post the store refuses, keeps the window open with its changes.
  if (unsaved() && !settleChanges(true)) return false;
  // The placement is saved only on a close that will really happen.
  savePlacement();
  return true;
}

void TFormSetupD::reject() {
  // Esc, the close button and the window's own close all come here.
  if (mayClose()) QDialog::reject();
}

QString TFormSetupD::placementFile() const { return session_.filePath(QStringLiteral("Brevald.ini")); }

void TFormSetupD::loadPlacement() {
  QSettings store(placementFile(), QSettings::IniFormat);
  store.beginGroup(QString::fromLatin1(kPlacementGroup));
  const QByteArray geometry = store.value(QStringLiteral("Geometry")).toByteArray();
  // An empty value, such as on a first run, keeps the size set in the constructor.
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  for (const auto& [key, column] : {std::pair{"NameWidth", int{Name}}, std::pair{"ValueWidth", int{Value}}}) {
    const int width = store.value(QString::fromLatin1(key), 0).toInt();
    // Widths outside 20..1999 are ignored, including the 0 default for a missing key.
    if (width >= 20 && width < 2000) grid_->setColumnWidth(column, width);
  }
}

void TFormSetupD::savePlacement() {
  QSettings store(placementFile(), QSettings::IniFormat);
  store.beginGroup(QString::fromLatin1(kPlacementGroup));
  // Written on every accepted close, together with the Name and Value column widths.
  store.setValue(QStringLiteral("Geometry"), saveGeometry());
  store.setValue(QStringLiteral("NameWidth"), grid_->columnWidth(Name));
  store.setValue(QStringLiteral("ValueWidth"), grid_->columnWidth(Value));
}

}  // namespace controllers
