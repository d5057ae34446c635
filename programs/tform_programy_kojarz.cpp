/*
 * Builds and runs the window for managing one controller type's technological programs: its
 * program list, the numbered program slots of one controller of that type, and the buttons that
 * start transfers or open the editor. Choosing a type refills the controller, program and set
 * lists and then re-chooses the controller; choosing a controller sets controllerId_ and refills
 * the slot list. Slot changes go through writeSlots, which reports a store failure and always
 * refills the slots from the store. updateControls must follow every change of busy_, tablesOpen_,
 * the type or the controller, since it derives every button's enabled state from them.
 */
#include "programs/tform_programy_kojarz.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "common/dialogs.h"
#include "link/controllerlink.h"
#include "link/twatekrs.h"
#include "programs/pagecontrols.h"
#include "programs/programtypes.h"
#include "programs/progresspanel.h"
#include "programs/tform_program.h"
#include "shell/session.h"
#include "store/module/conditionstore.h"
#include "store/module/datamodule1.h"

namespace programs {

namespace {

// The longest the destructor waits for a running worker thread before giving up, in milliseconds.
constexpr int kWorkerEndWaitMs = 5000;
constexpr int kStatusWidth = 200;
constexpr int kLastPanelWidth = 50;
// Each list's minimum height is this many text lines; with a 16-pixel line height that is 288
// pixels.
constexpr int kListRows = 18;  // lines the program and slot lists show

}  // namespace

TForm_Programy_Kojarz::TForm_Programy_Kojarz(shell::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), programs_(*session.dataModule) {
  setObjectName(QStringLiteral("Form_Programy_Kojarz"));
  setWindowTitle(QStringLiteral("Programowanie procesów technologicznych"));

  auto* typeLabel = new QLabel(QStringLiteral("Wybierz typ sterownika:"), this);
  type_ = new QComboBox(this);
  type_->setObjectName(QStringLiteral("ComboBox_Typ"));
  for (const ProgramType& t : programTypes()) type_->addItem(QString::fromLatin1(t.displayName));
  // Index -1 leaves no type chosen, so typeText() is empty, controllerId_ stays 0 and the first
  // page's panel starts hidden.
  type_->setCurrentIndex(-1);
  typeLabel->setBuddy(type_);
  controllerLabel_ = new QLabel(QStringLiteral("Wybierz sterownik:"), this);
  controllerLabel_->setObjectName(QStringLiteral("L_Sterownik"));
  controller_ = new QComboBox(this);
  controller_->setObjectName(QStringLiteral("ComboBox_Sterownik"));
  controller_->setMinimumWidth(220);
  controllerLabel_->setBuddy(controller_);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  auto* programsPage = new QWidget;
  programsPage->setObjectName(QStringLiteral("TabSheet1"));
  auto* conditionsPage = new QWidget;
  conditionsPage->setObjectName(QStringLiteral("TabSheet2"));
  auto* relaysPage = new QWidget;
  relaysPage->setObjectName(QStringLiteral("TabSheet3"));
  pages_->addTab(programsPage, QStringLiteral("Programy technologiczne"));
  pages_->addTab(conditionsPage, QStringLiteral("Warunki końca dla cykli oraz stany przekaźników"));
  pages_->addTab(relaysPage, QStringLiteral("Stany specj. przekaźników"));
  buildFirstPage(programsPage);
  buildConditionsPage(conditionsPage);
  buildRelayPage(relaysPage);

  close_ = pageButton(QStringLiteral("&Zamknij"), QStringLiteral("Bit_Zamknij"), this);
  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setSizeGripEnabled(false);
  status_ = new QLabel(bar);
  status_->setObjectName(QStringLiteral("L_Status"));
  status_->setFixedWidth(kStatusWidth);
  status_->setAlignment(Qt::AlignCenter);
  progress_ = new ProgressPanel(bar);
  progress_->setObjectName(QStringLiteral("P_Postep"));
  auto* last = new QLabel(bar);
  last->setFixedWidth(kLastPanelWidth);
  bar->addWidget(status_);
  bar->addWidget(progress_);
  bar->addWidget(last);

  auto* top = new QHBoxLayout;
  top->addWidget(typeLabel);
  top->addWidget(type_);
  top->addSpacing(16);
  top->addWidget(controllerLabel_);
  top->addWidget(controller_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(pages_, 1);
  layout->addLayout(bottom);
  layout->addWidget(bar);

  // activated fires only on a user's choice, not on setCurrentIndex, so these slots never re-enter
  // themselves when chooseType or chooseController move the combo's index.
  connect(type_, &QComboBox::activated, this, &TForm_Programy_Kojarz::chooseType);
  connect(controller_, &QComboBox::activated, this, &TForm_Programy_Kojarz::chooseController);
  connect(pages_, &QTabWidget::currentChanged, this, &TForm_Programy_Kojarz::pageChanged);
  connect(close_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::requestClose);
  // updateControls needs every widget, including those of the conditions page, to exist, so it
  // runs last.
  restorePlacement();
  updateControls();
}

TForm_Programy_Kojarz::~TForm_Programy_Kojarz() {
  // The worker posts to this window: it must be gone first.
  if (worker_) {
    // The link's interrupt flag asks the worker to stop early; the wait then ends when the worker
    // finishes or after 5000 ms, whichever comes first.
    kwzlink::ControllerLink::instance().InterruptRequest = true;
    worker_->wait(QDeadlineTimer(kWorkerEndWaitMs));
  }
}

void TForm_Programy_Kojarz::buildFirstPage(QWidget* page) {
  panel_ = new QWidget(page);
  panel_->setObjectName(QStringLiteral("Panel_Programy"));

  auto* programsBox = new QGroupBox(QStringLiteral("Programy na PC"), panel_);
  programList_ = new QListWidget(programsBox);
  programList_->setObjectName(QStringLiteral("ListBox_Programy"));
  programList_->setSortingEnabled(true);
  programList_->setMinimumSize(240, kListRows * programList_->fontMetrics().height());
  add_ = pageButton(QStringLiteral("Dopisz"), QStringLiteral("Bit_Dopisz"), programsBox);
  edit_ = pageButton(QStringLiteral("Popraw"), QStringLiteral("Bit_Popraw"), programsBox);
  remove_ = pageButton(QStringLiteral("Usuń"), QStringLiteral("Bit_Usun"), programsBox);
  auto* programButtons = new QHBoxLayout;
  programButtons->addWidget(add_);
  programButtons->addWidget(edit_);
  programButtons->addWidget(remove_);
  auto* programsLayout = new QVBoxLayout(programsBox);
  programsLayout->addWidget(programList_, 1);
  programsLayout->addLayout(programButtons);

  // The arrows between the lists: what each does is its hint.
  assign_ = pageButton(QStringLiteral("→"), QStringLiteral("Bit_Przypisz"), panel_,
                       QStringLiteral("przypisz wybrany program do sterownika"));
  clear_ = pageButton(QStringLiteral("←"), QStringLiteral("Bit_Wyczysc"), panel_, QStringLiteral("wyczyść program"));
  clearAll_ = pageButton(QStringLiteral("«"), QStringLiteral("Bit_WyczyscWszystkie"), panel_,
                         QStringLiteral("wyczyść wszystkie związane programy"));
  assignAll_ = pageButton(QStringLiteral("»"), QStringLiteral("Bit_PrzypiszWszystkie"), panel_,
                          QStringLiteral("przypisz wszystkie programy "));
  QVBoxLayout* arrows = arrowColumn({assign_, clear_, clearAll_, assignAll_});

  auto* slotsBox = new QGroupBox(QStringLiteral("Programy w sterowniku"), panel_);
  slotList_ = new QListWidget(slotsBox);
  slotList_->setObjectName(QStringLiteral("SlotList"));
  slotList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  slotList_->setMinimumSize(260, kListRows * slotList_->fontMetrics().height());
  all_ = pageButton(QStringLiteral("Wszystkie"), QStringLiteral("Bit_Wszystkie"), slotsBox);
  send_ = pageButton(QStringLiteral("Wyślij"), QStringLiteral("Bit_Wyslij"), slotsBox);
  read_ = pageButton(QStringLiteral("Czytaj"), QStringLiteral("Bit_Czytaj"), slotsBox);
  compare_ = pageButton(QStringLiteral("Porównaj"), QStringLiteral("Bit_Porownaj"), slotsBox);
  interrupt_ = pageButton(QStringLiteral("Przerwij"), QStringLiteral("Bit_Przerwij"), slotsBox);
  // The hidden "Przerwij" button keeps its space, so toggling its visibility in updateControls
  // does not shift the other transfer buttons.
  QSizePolicy keep = interrupt_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  interrupt_->setSizePolicy(keep);
  auto* transfer = new QGridLayout;
  transfer->addWidget(all_, 0, 0);
  transfer->addWidget(send_, 1, 0);
  transfer->addWidget(read_, 1, 1);
  transfer->addWidget(compare_, 1, 2);
  transfer->addWidget(interrupt_, 1, 3);
  auto* slotsLayout = new QVBoxLayout(slotsBox);
  slotsLayout->addWidget(slotList_, 1);
  slotsLayout->addLayout(transfer);

  auto* panelLayout = new QHBoxLayout(panel_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(programsBox, 1);
  panelLayout->addLayout(arrows);
  panelLayout->addWidget(slotsBox, 1);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(panel_);

  connect(add_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::addProgram);
  connect(edit_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::editProgram);
  connect(programList_, &QListWidget::itemDoubleClicked, this, &TForm_Programy_Kojarz::editProgram);
  connect(remove_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::deleteProgram);
  connect(assign_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::assignProgram);
  connect(clear_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::clearSlot);
  connect(clearAll_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::clearAllSlots);
  connect(assignAll_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::assignAllPrograms);
  connect(all_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::selectAllSlots);
  connect(send_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::sendPrograms);
  connect(read_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::readPrograms);
  connect(compare_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::comparePrograms);
  connect(interrupt_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::interrupt);
}

void TForm_Programy_Kojarz::buildRelayPage(QWidget* page) {
  // The special relay states have no transfer: the page's buttons stay off.
  auto* layout = new QHBoxLayout(page);
  // Numbers the four disabled buttons Bit_Specj1 to Bit_Specj4 in the order listed.
  int n = 1;
  for (const QString& text :
       {QStringLiteral("Wyślij"), QStringLiteral("Czytaj"), QStringLiteral("Porównaj"), QStringLiteral("Przerwij")}) {
    QPushButton* b = pageButton(text, QStringLiteral("Bit_Specj%1").arg(n++), page);
    b->setEnabled(false);
    layout->addWidget(b, 0, Qt::AlignTop);
  }
  layout->addStretch();
}

// The combo's items were added in programTypes() order, so the combo index selects the same entry;
// with no choice (-1) the text is empty.
QString TForm_Programy_Kojarz::typeText() const {
  const int i = type_->currentIndex();
  return i >= 0 ? QString::fromLatin1(programTypes()[static_cast<std::size_t>(i)].typeText) : QString();
}

int TForm_Programy_Kojarz::typeIndex() const {
  const int i = type_->currentIndex();
  return i >= 0 ? programTypes()[static_cast<std::size_t>(i)].typeIndex : -1;
}

void TForm_Programy_Kojarz::prepare() {
  // A failure is remembered in tablesOpen_, which updateControls uses to disable every button that
  // writes to the tables.
  tablesOpen_ = openTables();
  if (!tablesOpen_) Dialogs::current().error(QStringLiteral("Wystąpił błąd otwarcia pliku PROGRAMÓW !"));
  // Re-choosing the current type and page refills all lists from the tables even when nothing was
  // picked anew, so changes made elsewhere since the last showing appear.
  chooseType(type_->currentIndex());
  pageChanged(pages_->currentIndex());
}

bool TForm_Programy_Kojarz::openTables() {
  store::TDataModule1& dm = *session_.dataModule;
  try {
    // Only tables not yet active are opened, so a repeated prepare() leaves open tables and their
    // positions alone.
    for (store::Dataset* t :
         {dm.Tab_Programy.get(), dm.Tab_Cykl.get(), dm.Tab_prog_map.get(), dm.Tab_prog_Warunki.get()})
      if (!t->active()) t->open();
    return true;
  } catch (const store::StoreError&) {
    return false;
  }
}

void TForm_Programy_Kojarz::chooseType(int index) {
  if (index != type_->currentIndex()) type_->setCurrentIndex(index);
  // The chosen type is published to the shared CurrentControllerType singleton before the lists
  // are refilled.
  CurrentControllerType& current = CurrentControllerType::instance();
  current.typeText = typeText();
  current.typeIndex = typeIndex();
  // The controller list comes first, because chooseController reads the combo's refreshed index to
  // set controllerId_ and fill the slots.
  fillControllers();
  fillPrograms();
  fillSets();
  chooseController(controller_->currentIndex());
}

void TForm_Programy_Kojarz::fillControllers() {
  store::TDataModule1& dm = *session_.dataModule;
  // Saved before the clear so the previous controller can be chosen again if it belongs to the new
  // type.
  const int kept = controllerId_;
  controller_->clear();
  controllerIds_.clear();
  conditionControllers_->clear();
  // With no type there are no controllers and no condition items; controllerId_ keeps its old
  // value until chooseController resets it.
  if (typeText().isEmpty()) return;
  for (const QString& name : dm.ControllerNamesOfType(typeText())) {
    // controllerIds_ stays parallel to the combo: entry i holds the id of item i. If the kept id
    // is not among them, indexOf gives -1 and nothing is chosen.
    controllerIds_.append(dm.ControllerByName(name).id);
    controller_->addItem(name);
  }
  // The controller chosen before stays chosen while it is of the type.
  controller_->setCurrentIndex(static_cast<int>(controllerIds_.indexOf(kept)));
  conditionControllers_->addItems(store::ConditionStore(dm).controllerItems(typeText()));
}

void TForm_Programy_Kojarz::fillPrograms() {
  // The current program's name is kept so the same entry can be made current again after the list
  // is rebuilt.
  const QString current = programList_->currentItem() ? programList_->currentItem()->text() : QString();
  programList_->clear();
  if (typeText().isEmpty()) return;
  // An empty optional from the data module leaves the list empty.
  if (const auto names = session_.dataModule->ProgramNamesOfType(typeText())) programList_->addItems(*names);
  const QList<QListWidgetItem*> found = programList_->findItems(current, Qt::MatchExactly);
  if (!current.isEmpty() && !found.isEmpty()) programList_->setCurrentItem(found.first());
}

void TForm_Programy_Kojarz::chooseController(int index) {
  if (index != controller_->currentIndex()) controller_->setCurrentIndex(index);
  // An index of -1, or one outside controllerIds_, gives 0, meaning no controller; for example, a
  // type with no controllers.
  controllerId_ = index >= 0 && index < controllerIds_.size() ? controllerIds_.at(index) : 0;
  fillSlots();
  store::Dataset& controllers = *session_.dataModule->Tab_logger;
  // The controllers table is moved to the chosen controller only while it is open and browsing,
  // never while a record of it is being edited or inserted.
  if (controllerId_ != 0 && controllers.active() && controllers.state() == store::Dataset::State::Browse)
    controllers.locate({QStringLiteral("Id_numer")}, {controllerId_});
  updateControls();
}

QStringList TForm_Programy_Kojarz::controllerNames() const {
  QStringList out;
  for (int i = 0; i < controller_->count(); ++i) out.append(controller_->itemText(i));
  return out;
}

void TForm_Programy_Kojarz::fillSlots() {
  QList<int> selected;
  // Rows, not items, are saved, because the items are destroyed by the clear and rebuilt with new
  // text.
  for (const QListWidgetItem* item : slotList_->selectedItems()) selected.append(slotList_->row(item));
  const int current = slotList_->currentRow();
  slotList_->clear();
  if (controllerId_ == 0) return;
  const QString type = typeText();
  // Store slot numbers start at 1, while list rows start at 0, so row 0 shows slot 1.
  for (int slot = 0; slot < slotCount(type); ++slot) {
    QString name;
    // Without open tables every slot is listed with an empty program name.
    if (tablesOpen_)
      if (const auto program = programs_.slotProgram(controllerId_, slot + 1, type))
        name = programs_.programName(*program).value_or(QString());
    slotList_->addItem(slotItemText(slot, typeIndex(), name));
  }
  // NoUpdate moves the current row without touching the selection, which the loop below then
  // restores row by row.
  if (current >= 0 && current < slotList_->count()) slotList_->setCurrentRow(current, QItemSelectionModel::NoUpdate);
  for (int row : selected)
    if (row < slotList_->count()) slotList_->item(row)->setSelected(true);
}

QStringList TForm_Programy_Kojarz::programNames() const {
  QStringList out;
  for (int i = 0; i < programList_->count(); ++i) out.append(programList_->item(i)->text());
  return out;
}

void TForm_Programy_Kojarz::chooseProgram(const QString& name) {
  const QList<QListWidgetItem*> found = programList_->findItems(name, Qt::MatchExactly);
  programList_->setCurrentItem(found.isEmpty() ? nullptr : found.first());
}

QStringList TForm_Programy_Kojarz::slotTexts() const {
  QStringList out;
  for (int i = 0; i < slotList_->count(); ++i) out.append(slotList_->item(i)->text());
  return out;
}

void TForm_Programy_Kojarz::setCurrentSlot(int slot, bool selected) {
  // Clear leaves the slot current but unselected; assignProgram refuses such a slot.
  slotList_->setCurrentRow(slot, selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Clear);
}

void TForm_Programy_Kojarz::selectSlots(const QList<int>& rows) {
  slotList_->clearSelection();
  for (int slot : rows)
    if (QListWidgetItem* item = slotList_->item(slot)) item->setSelected(true);
}

int TForm_Programy_Kojarz::currentSlot() const { return slotList_->currentRow(); }

void TForm_Programy_Kojarz::pageChanged(int page) {
  // The controller choice serves the first page only.
  controllerLabel_->setVisible(page == 0);
  controller_->setVisible(page == 0);
}

void TForm_Programy_Kojarz::updateControls() {
  // While a transfer runs, everything except the interrupt buttons is disabled, including
  // "Zamknij".
  const bool idle = !busy_;
  const bool controller = controllerId_ != 0;
  type_->setEnabled(idle);
  controller_->setEnabled(idle);
  // The whole first-page panel shows only when both a type and a controller are chosen.
  panel_->setVisible(!typeText().isEmpty() && controller);
  programList_->setEnabled(idle);
  for (QPushButton* b : {add_, edit_, remove_}) b->setEnabled(idle && tablesOpen_);
  slotList_->setEnabled(idle && controller);
  for (QPushButton* b : {send_, read_, compare_, all_, assign_, clear_, clearAll_, assignAll_})
    b->setEnabled(idle && controller && tablesOpen_);
  const bool type = !typeText().isEmpty();
  conditionControllers_->setEnabled(idle);
  setList_->setEnabled(idle);
  for (QPushButton* b :
       {setAdd_, setEdit_, setRemove_, bind_, bindAll_, unbind_, unbindAll_, setSend_, setRead_, setCompare_})
    b->setEnabled(idle && type && tablesOpen_);
  close_->setEnabled(idle);
  // The interrupt buttons are visible only during a transfer.
  interrupt_->setVisible(busy_);
  setInterrupt_->setVisible(busy_);
}

// --- programs of the type ----------------------------------------------

int TForm_Programy_Kojarz::chosenProgramId() {
  const QListWidgetItem* item = programList_->currentItem();
  if (!item) return 0;
  // Gives 0 when no program is current or none of that name and type is stored; callers treat 0 as
  // no program.
  return programs_.findProgram(item->text(), typeText()).value_or(0);
}

void TForm_Programy_Kojarz::runEditor() {
  // The editor is made once, owned by this window and reused for every add and edit.
  if (!editor_) editor_ = new TForm_Program(*session_.dataModule, this);
  // A runner set with setEditorRunner replaces the modal exec, so tests can drive the editor.
  if (runEditor_)
    runEditor_(*editor_);
  else
    editor_->exec();
  // Whatever became of the window, no half-made record is left behind.
  store::Dataset& t = *session_.dataModule->Tab_Programy;
  if (t.state() == store::Dataset::State::Edit || t.state() == store::Dataset::State::Insert) t.cancel();
}

void TForm_Programy_Kojarz::addProgram() {
  if (busy_ || typeText().isEmpty()) return;
  store::Dataset& t = *session_.dataModule->Tab_Programy;
  try {
    // The new record is given the current type before the editor opens; the editor fills in the
    // rest.
    t.append();
    t.setValue(QStringLiteral("Typ_sterownika"), typeText());
  } catch (const store::StoreError& e) {
    // A failed append or setValue cancels the half-made record before the error is shown.
    if (t.active()) t.cancel();
    Dialogs::current().error(e.text());
    return;
  }
  runEditor();
  fillPrograms();
}

void TForm_Programy_Kojarz::editProgram() {
  if (busy_) return;
  if (!programList_->currentItem()) {
    Dialogs::current().information(QStringLiteral("Wybierz program, który chcesz poprawić i spróbuj ponownie !"));
    return;
  }
  store::Dataset& t = *session_.dataModule->Tab_Programy;
  // The record is located by name and type together, because the same name can exist under another
  // type; if none is found, nothing happens.
  if (!t.locate({QStringLiteral("Nazwa_programu"), QStringLiteral("Typ_sterownika")},
                {programList_->currentItem()->text(), typeText()}))
    return;
  runEditor();
  fillPrograms();
  // The slots are refilled because they show program names, which the editor may have changed.
  fillSlots();
}

void TForm_Programy_Kojarz::deleteProgram() {
  if (busy_) return;
  if (!programList_->currentItem()) {
    Dialogs::current().information(QStringLiteral("Wybierz program, który chcesz usunąć i spróbuj ponownie !"));
    return;
  }
  const QString name = programList_->currentItem()->text();
  if (!Dialogs::current().askYesNoDefaultNo(QStringLiteral("Czy chcesz usunąć program ") + name)) return;
  // A confirmed name that is no longer stored is skipped silently; both lists are refilled either
  // way.
  if (const auto id = programs_.findProgram(name, typeText())) programs_.deleteProgram(*id);
  fillPrograms();
  fillSlots();
}

// --- slots ---------------------------------------------------------------

void TForm_Programy_Kojarz::assignProgram() {
  if (busy_ || controllerId_ == 0) return;
  const int program = chosenProgramId();
  if (program == 0) {
    Dialogs::current().information(QStringLiteral("Wybierz program i spróbuj ponownie !"));
    return;
  }
  const QListWidgetItem* slot = slotList_->currentItem();
  // The current slot row must also be selected, not merely current, before a program is placed in
  // it.
  if (!slot || !slot->isSelected()) {
    Dialogs::current().information(
        QStringLiteral("Wybierz pod jakim numerem chcesz umieścić program i spróbuj ponownie !"));
    return;
  }
  // The row is turned into the 1-based slot number; for example, row 2 becomes slot 3.
  writeSlots([&] { programs_.assign(controllerId_, currentSlot() + 1, program, typeText()); });
}

void TForm_Programy_Kojarz::clearSlot() {
  if (busy_ || controllerId_ == 0) return;
  // Clearing needs only a current row, selected or not; -1 means none.
  if (currentSlot() < 0) {
    Dialogs::current().information(QStringLiteral("Wybierz jaki numer chcesz wyczyścić i spróbuj ponownie !"));
    return;
  }
  writeSlots([&] { programs_.clearSlot(controllerId_, currentSlot() + 1); });
}

void TForm_Programy_Kojarz::clearAllSlots() {
  if (busy_ || controllerId_ == 0) return;
  // Every slot the type has is cleared, counted by slotCount for the current type.
  writeSlots([&] { programs_.clearSlots(controllerId_, slotCount(typeText())); });
}

void TForm_Programy_Kojarz::assignAllPrograms() {
  if (busy_ || controllerId_ == 0) return;
  // The busy state disables the window's controls while the loop runs.
  enterBusy(QStringLiteral("Przypisywanie programów"));
  const QString type = typeText();
  writeSlots([&] {
    // All slots are emptied first, so slots beyond the number of programs end up empty.
    programs_.clearSlots(controllerId_, slotCount(type));
    const QStringList names = programNames();
    // Programs fill slots 1 to n in the sorted list order, with n being the smaller of the slot
    // count and the program count; a name not found in the store leaves its slot empty.
    const int n = std::min(static_cast<int>(slotList_->count()), static_cast<int>(names.size()));
    for (int i = 0; i < n; ++i) {
      if (const auto id = programs_.findProgram(names[i], type)) programs_.assign(controllerId_, i + 1, *id, type);
      // For n = 4 the panel shows 0, 25, 50 and 75 as the first to fourth programs are placed.
      progress_->setPercent(static_cast<int>(std::lround(100.0 * i / n)));
      // The loop runs without returning to the event loop, so repaint() draws the new percentage
      // at once.
      progress_->repaint();
    }
  });
  leaveBusy();
}

void TForm_Programy_Kojarz::writeSlots(const std::function<void()>& write) {
  try {
    // Only store errors are caught, and each is reported as one write-error warning.
    write();
  } catch (const store::StoreError&) {
    Dialogs::current().warning(QStringLiteral("Wystąpił błąd zapisu !"));
  }
  // The slots are refilled whether or not the write succeeded, so the list shows what the store
  // holds, including any partial change.
  fillSlots();
}

void TForm_Programy_Kojarz::selectAllSlots() {
  if (busy_) return;
  // Selecting many slots works because the slot list uses extended selection.
  slotList_->selectAll();
}

}  // namespace programs
