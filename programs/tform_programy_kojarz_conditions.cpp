// The second page of the management window: the cycle-condition sets of
// the type, their binding to the type's controllers, and the transfer of a
// controller's set (commands 13 and 3) with the saving or comparing of what
// was read.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/clock.h"
#include "common/dialogs.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/programtransfer.h"
#include "link/twatekrs.h"
#include "programs/pagecontrols.h"
#include "programs/programtypes.h"
#include "programs/tform_porownaj_programy.h"
#include "programs/tform_prog_warunki.h"
#include "programs/tform_programy_kojarz.h"
#include "shell/session.h"
#include "store/module/conditionstore.h"
#include "store/module/datamodule1.h"

namespace programs {

using kwzlink::ControllerLink;
using kwzlink::ProgramTransferBuffer;
using store::ConditionStore;

namespace {

// Shown when the PC's bound set cannot be read for a comparison, and also when saving a received
// set throws.
const QString kCompareFailed = QStringLiteral("Błąd przy porównaniu procesów !");
// Shared by bindSet and bindSetToAll when no set is chosen or the chosen name no longer matches a
// set of the current type.
const QString kChooseSet = QStringLiteral("Wybierz ustawienie i spróbuj ponownie !");

}  // namespace

// Builds three columns: the PC sets with their edit buttons, the four arrow buttons, and the
// controllers with the transfer buttons. It stores each widget in a member that the other methods
// of this page read, and connects every button. Each call creates new widgets and new connections,
// so it is meant to run once per page.
void TForm_Programy_Kojarz::buildConditionsPage(QWidget* page) {
  auto* setsBox = new QGroupBox(QStringLiteral("Ustawienia na PC"), page);
  setList_ = new QListWidget(setsBox);
  setList_->setObjectName(QStringLiteral("ListBox_Warunki"));
  // Sorting orders the rows by name, not by the order the store returns them, so rows are found
  // again by name (chooseSet), not by index.
  setList_->setSortingEnabled(true);
  // Twelve text lines tall; with a font height of 15 px that is 180 px.
  setList_->setMinimumSize(240, 12 * setList_->fontMetrics().height());
  setAdd_ = pageButton(QStringLiteral("Dopisz"), QStringLiteral("Bit_WDopisz"), setsBox);
  setEdit_ = pageButton(QStringLiteral("Popraw"), QStringLiteral("Bit_WPopraw"), setsBox);
  setRemove_ = pageButton(QStringLiteral("Usuń"), QStringLiteral("Bit_WUsun"), setsBox);
  auto* setButtons = new QHBoxLayout;
  for (QPushButton* b : {setAdd_, setEdit_, setRemove_}) setButtons->addWidget(b);
  auto* setsLayout = new QVBoxLayout(setsBox);
  setsLayout->addWidget(setList_, 1);
  setsLayout->addLayout(setButtons);

  bind_ = pageButton(QStringLiteral("→"), QStringLiteral("Bit_WPrzypisz"), page,
                     QStringLiteral("przypisz ustawienie do sterownika"));
  bindAll_ = pageButton(QStringLiteral("»"), QStringLiteral("Bit_WPrzypiszWszystkie"), page,
                        QStringLiteral("przypisz wybrane ustawienie do wszystkich sterowników"));
  unbind_ = pageButton(QStringLiteral("←"), QStringLiteral("Bit_WZlikwiduj"), page,
                       QStringLiteral("zlikiwiduj przypisanie ustawienia do sterownika"));
  unbindAll_ = pageButton(QStringLiteral("«"), QStringLiteral("Bit_WZlikwidujWszystkie"), page,
                          QStringLiteral("zlikwiduj wszystkie przypisania"));
  QVBoxLayout* arrows = arrowColumn({bind_, bindAll_, unbind_, unbindAll_});

  auto* controllersBox = new QGroupBox(QStringLiteral("Sterowniki"), page);
  conditionControllers_ = new QListWidget(controllersBox);
  conditionControllers_->setObjectName(QStringLiteral("ListBox_Sterowniki"));
  conditionControllers_->setSortingEnabled(true);
  // Single selection, because binding, sending and reading act on the one current item only.
  conditionControllers_->setSelectionMode(QAbstractItemView::SingleSelection);
  conditionControllers_->setMinimumSize(300, 12 * conditionControllers_->fontMetrics().height());
  setSend_ = pageButton(QStringLiteral("Wyślij"), QStringLiteral("Bit_WWyslij"), controllersBox);
  setRead_ = pageButton(QStringLiteral("Czytaj"), QStringLiteral("Bit_WCzytaj"), controllersBox);
  setCompare_ = pageButton(QStringLiteral("Porównaj"), QStringLiteral("Bit_WPorownaj"), controllersBox);
  setInterrupt_ = pageButton(QStringLiteral("Przerwij"), QStringLiteral("Bit_WPrzerwij"), controllersBox);
  QSizePolicy keep = setInterrupt_->sizePolicy();
  // The hidden "Przerwij" keeps its space, so hiding or showing it does not shift the other
  // transfer buttons.
  keep.setRetainSizeWhenHidden(true);
  setInterrupt_->setSizePolicy(keep);
  auto* transfer = new QHBoxLayout;
  for (QPushButton* b : {setSend_, setRead_, setCompare_, setInterrupt_}) transfer->addWidget(b);
  auto* controllersLayout = new QVBoxLayout(controllersBox);
  controllersLayout->addWidget(conditionControllers_, 1);
  controllersLayout->addLayout(transfer);

  auto* layout = new QHBoxLayout(page);
  layout->addWidget(setsBox, 1);
  layout->addLayout(arrows);
  layout->addWidget(controllersBox, 1);

  connect(setAdd_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::addSet);
  connect(setEdit_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::editSet);
  // A double click makes the item current before it arrives here, so editSet finds the name it
  // needs.
  connect(setList_, &QListWidget::itemDoubleClicked, this, &TForm_Programy_Kojarz::editSet);
  connect(setRemove_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::deleteSet);
  connect(bind_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::bindSet);
  connect(bindAll_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::bindSetToAll);
  connect(unbind_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::unbindSet);
  connect(unbindAll_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::unbindAll);
  connect(setSend_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::sendConditions);
  connect(setRead_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::readConditions);
  connect(setCompare_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::compareConditions);
  connect(setInterrupt_, &QPushButton::clicked, this, &TForm_Programy_Kojarz::interrupt);
}

// --- lists -------------------------------------------------------------

void TForm_Programy_Kojarz::fillSets() {
  // The chosen name is taken before the list is cleared, so that the same set is chosen again
  // after the reload, or nothing is chosen if that set is gone.
  const QString current = chosenSetName();
  setList_->clear();
  // With no type chosen, the list stays empty and the choice is dropped.
  if (typeText().isEmpty()) return;
  // An empty result from the data module leaves the list empty.
  if (const auto names = session_.dataModule->ConditionNamesOfType(typeText())) setList_->addItems(*names);
  chooseSet(current);
}

// Names in displayed order, which is sorted order.
QStringList TForm_Programy_Kojarz::setNames() const {
  QStringList out;
  for (int i = 0; i < setList_->count(); ++i) out.append(setList_->item(i)->text());
  return out;
}

void TForm_Programy_Kojarz::chooseSet(const QString& name) {
  const QList<QListWidgetItem*> found = setList_->findItems(name, Qt::MatchExactly);
  // An empty name or no exact match leaves no current item; with duplicate names, the first match
  // is taken.
  setList_->setCurrentItem(name.isEmpty() || found.isEmpty() ? nullptr : found.first());
}

QString TForm_Programy_Kojarz::chosenSetName() const {
  const QListWidgetItem* item = setList_->currentItem();
  return item ? item->text() : QString();
}

QStringList TForm_Programy_Kojarz::conditionControllerItems() const {
  QStringList out;
  for (int i = 0; i < conditionControllers_->count(); ++i) out.append(conditionControllers_->item(i)->text());
  return out;
}

void TForm_Programy_Kojarz::chooseConditionController(int row, bool selected) {
  // With selected false, the row becomes current but unselected, which conditionControllerChosen
  // reports as no choice.
  conditionControllers_->setCurrentRow(row,
                                       selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Clear);
}

bool TForm_Programy_Kojarz::conditionControllerChosen() const {
  const QListWidgetItem* item = conditionControllers_->currentItem();
  // A current item alone is not enough, because chooseConditionController can leave a current row
  // unselected.
  return item && item->isSelected();
}

// Maps the row text to a controller name through ConditionStore::controllerOfItem, then looks the
// name up. Every caller treats 0, including a zero or negative id from the lookup, as "no
// controller".
int TForm_Programy_Kojarz::conditionControllerId() const {
  const QListWidgetItem* item = conditionControllers_->currentItem();
  if (!item) return 0;
  const int id = session_.dataModule->ControllerByName(ConditionStore::controllerOfItem(item->text())).id;
  return id > 0 ? id : 0;
}

// --- sets of the type ----------------------------------------------------

void TForm_Programy_Kojarz::runConditionEditor() {
  // The runConditionEditor_ hook, when set, runs the editor in place of the modal exec.
  TForm_Prog_Warunki editor(*session_.dataModule, this);
  editor.setTypeIndex(typeIndex());
  if (runConditionEditor_)
    runConditionEditor_(editor);
  else
    editor.exec();
  // Whatever became of the window, no half-made set is left behind.
  store::Dataset& t = *session_.dataModule->Tab_prog_Warunki;
  // Cancelling a left-over Edit or Insert keeps the table from staying in an editing state that
  // the next append or locate would meet.
  if (t.state() == store::Dataset::State::Edit || t.state() == store::Dataset::State::Insert) t.cancel();
}

void TForm_Programy_Kojarz::addSet() {
  if (busy_ || typeText().isEmpty()) return;
  store::Dataset& t = *session_.dataModule->Tab_prog_Warunki;
  try {
    if (!t.active()) t.open();
    // A new record is appended with only its type filled; the editor fills the rest on the same
    // current record.
    t.append();
    t.setValue(QStringLiteral("Typ_sterownika"), typeText());
  } catch (const store::StoreError& e) {
    // Open or append may have thrown before any record was started, so the cancel happens only
    // when the table is active and not browsing.
    if (t.active() && t.state() != store::Dataset::State::Browse) t.cancel();
    Dialogs::current().error(e.text());
    return;
  }
  runConditionEditor();
  fillSets();
}

void TForm_Programy_Kojarz::editSet() {
  if (busy_) return;
  if (chosenSetName().isEmpty()) {
    Dialogs::current().information(QStringLiteral("Wybierz pozycję, którą chcesz poprawić i spróbuj ponownie !"));
    return;
  }
  // The set is found by name and type, and the table is positioned on it so that the editor works
  // on that record. A missing set or a failed locate returns without a message.
  const auto id = ConditionStore(*session_.dataModule).findSet(chosenSetName(), typeText());
  store::Dataset& t = *session_.dataModule->Tab_prog_Warunki;
  if (!id || !t.locate({QStringLiteral("ID_Sterownika")}, {*id})) return;
  runConditionEditor();
  // Both lists are rebuilt after the edit, whatever the editor's outcome.
  fillSets();
  fillControllers();
}

void TForm_Programy_Kojarz::deleteSet() {
  if (busy_) return;
  const QString name = chosenSetName();
  if (name.isEmpty()) {
    Dialogs::current().information(QStringLiteral("Wybierz pozycję, którą chcesz usunąć i spróbuj ponownie !"));
    return;
  }
  // The default answer is No, so pressing Enter keeps the set.
  if (!Dialogs::current().askYesNoDefaultNo(QStringLiteral("Czy chcesz usunąć ") + name + QStringLiteral(" ?"))) return;
  ConditionStore sets(*session_.dataModule);
  // A set that vanished meanwhile is simply not deleted; the lists are still refreshed.
  if (const auto id = sets.findSet(name, typeText())) sets.deleteSet(*id);
  fillSets();
  fillControllers();
}

// --- binding ---------------------------------------------------------------

void TForm_Programy_Kojarz::rebind(const QList<int>& controllers, int set) {
  try {
    ConditionStore(*session_.dataModule).bind(controllers, set);
  } catch (const store::StoreError&) {
    Dialogs::current().warning(QStringLiteral("Wystąpił błąd zapisu !"));
  }
  // The current row is restored by index after the rebuild, not by name. For example, row 2 of 5
  // is chosen again when at least 3 rows remain. Because the list is sorted, a different
  // controller may sit there.
  const int row = conditionControllers_->currentRow();
  fillControllers();
  if (row >= 0 && row < conditionControllers_->count()) chooseConditionController(row);
}

void TForm_Programy_Kojarz::bindSet() {
  if (busy_) return;
  const auto set = ConditionStore(*session_.dataModule).findSet(chosenSetName(), typeText());
  // findSet runs even for an empty name; this one test covers both no choice and a set missing for
  // the type.
  if (chosenSetName().isEmpty() || !set) {
    Dialogs::current().information(kChooseSet);
    return;
  }
  if (!conditionControllerChosen()) {
    Dialogs::current().information(
        QStringLiteral("Wybierz sterownik do którego chcesz przypisać ustawienie i spróbuj ponownie !"));
    return;
  }
  // A controller no longer found (id 0) is skipped without a message.
  if (const int controller = conditionControllerId()) rebind({controller}, *set);
}

void TForm_Programy_Kojarz::bindSetToAll() {
  if (busy_) return;
  const auto set = ConditionStore(*session_.dataModule).findSet(chosenSetName(), typeText());
  if (chosenSetName().isEmpty() || !set) {
    Dialogs::current().information(kChooseSet);
    return;
  }
  // Every id held in controllerIds_ is bound to the chosen set in one call.
  rebind(controllerIds_, *set);
}

void TForm_Programy_Kojarz::unbindSet() {
  if (busy_) return;
  if (!conditionControllerChosen()) {
    Dialogs::current().information(QStringLiteral("Wybierz sterownik i spróbuj ponownie !"));
    return;
  }
  if (const int controller = conditionControllerId()) rebind({controller}, 0);
}

void TForm_Programy_Kojarz::unbindAll() {
  if (busy_) return;
  rebind(controllerIds_, 0);
}

// --- transfer ----------------------------------------------------------------

bool TForm_Programy_Kojarz::sendConditions() {
  if (busy_) return false;
  // Busy is entered before any dialog, so other actions are refused while questions are open; each
  // early exit must therefore call leaveBusy. The method returns true only when the command was
  // started.
  enterBusy({});
  if (!conditionControllerChosen()) {
    Dialogs::current().warning(QStringLiteral("Wybierz sterowniki i spróbuj ponownie !"));
    leaveBusy();
    return false;
  }
  if (!Dialogs::current().askYesNo(QStringLiteral("Czy wysłać do zaznaczonych sterowników ?"))) {
    leaveBusy();
    return false;
  }
  // The chosen controller's bound set into the buffer; a controller gone
  // from the table meanwhile stops the send without a word.
  const int controller = conditionControllerId();
  if (controller == 0) {
    leaveBusy();
    return false;
  }
  ConditionStore sets(*session_.dataModule);
  const auto bound = sets.boundSet(controller);
  // The set is looked up only when the controller has a binding.
  const auto set = bound ? sets.set(*bound) : std::nullopt;
  if (!set) {
    const QString name = session_.dataModule->ControllerField(controller, QStringLiteral("NazwaSterow"));
    Dialogs::current().warning(QStringLiteral("Wybrany sterownik ") + name.toUpper() +
                               QStringLiteral(" nie posiada przypisanych ustawień !\r\nAnulowano wysłanie ustawień"));
    leaveBusy();
    return false;
  }
  // The shared transfer buffer is filled with the set before the controller is loaded and the
  // command is started.
  ConditionStore::load(*set, ProgramTransferBuffer::instance());
  if (!loadController(controller)) {
    leaveBusy();
    return false;
  }
  // Clears a "Przerwij" request left over from an earlier transfer, so it does not stop this send
  // at once.
  ControllerLink::instance().InterruptRequest = false;
  return startCommand(kwzlink::command::SendConditions, QStringLiteral("Wysyłanie parametrów cykli"));
}

bool TForm_Programy_Kojarz::readConditions() {
  return startConditionsRead(ReadMode::Read, QStringLiteral("Odbieranie procesów"));
}

bool TForm_Programy_Kojarz::compareConditions() {
  return startConditionsRead(ReadMode::Compare, QStringLiteral("Porównywanie procesów"));
}

bool TForm_Programy_Kojarz::startConditionsRead(ReadMode mode, const QString& status) {
  if (busy_) return false;
  // The mode is stored before the command starts, because completed() reads it to choose between
  // saving and comparing.
  conditionReadMode_ = mode;
  enterBusy({});
  const int controller = conditionControllerId();
  if (controller == 0) {
    Dialogs::current().information(QStringLiteral("Wystąpił błąd przy odbieraniu danych !"));
    leaveBusy();
    return false;
  }
  if (!loadController(controller)) {
    leaveBusy();
    return false;
  }
  return startCommand(kwzlink::command::ReadConditions, status);
}

void TForm_Programy_Kojarz::conditionsReadCompleted() {
  // The name is "Odebrany " followed by the date and the time, so sets received at different times
  // get different names. The type used is the one recorded when the transfer started, not the one
  // chosen now.
  if (!Dialogs::current().askYesNo(QStringLiteral("Czy zapisać odebrany proces ?"))) return;
  const DateTime now = Clock::current().now();
  const QString name = QStringLiteral("Odebrany ") + now.dateText() + QLatin1Char(' ') + now.timeText();
  try {
    ConditionStore(*session_.dataModule).saveReceived(ProgramTransferBuffer::instance(), transferType_, name);
  } catch (const store::StoreError&) {
    Dialogs::current().information(kCompareFailed);
  }
  // The list is refreshed whether or not the save succeeded.
  fillSets();
}

void TForm_Programy_Kojarz::conditionsCompareCompleted() {
  // What was read is set aside before the PC's set is looked at.
  const ProgramTransferBuffer received = ProgramTransferBuffer::instance();
  ConditionStore sets(*session_.dataModule);
  std::optional<ConditionStore::ConditionSet> pc;
  try {
    // The controller recorded when the read started is used, not the current selection, which may
    // have changed during the transfer.
    const auto bound = sets.boundSet(transferController_);
    pc = bound ? sets.set(*bound) : std::nullopt;
  } catch (const store::StoreError&) {
    pc.reset();
  }
  // Both a missing binding and a store error end here with the same message.
  if (!pc) {
    Dialogs::current().information(kCompareFailed);
    return;
  }
  const QList<ConditionStore::Difference> differences = ConditionStore::compare(received, *pc);
  if (differences.isEmpty()) {
    Dialogs::current().information(
        QStringLiteral("Parametry procesów w PC zgodne są z ustawionymi w wybranym sterowniku !"));
    return;
  }
  TForm_Porownaj_programy result(this);
  result.setWindowTitle(TForm_Porownaj_programy::kConditionsCaption);
  result.setFirstColumnHeader(QStringLiteral("   LP "));
  const int type = kwzlink::TypeIndex(transferType_);
  int row = 0;
  for (const ConditionStore::Difference& d : differences) {
    const QString label = cycleLabel(type, d.cycle);
    // Rows are numbered from 1 in the order of the differences. Each row names either the relay
    // settings or the end condition of the cycle, labelled for the transfer's type.
    result.addRow(++row, d.kind == ConditionStore::Difference::Relays
                             ? QStringLiteral("ustawienia przekaźnika dla cyklu ") + label
                             : QStringLiteral("warunek końca dla cyklu ") + label);
  }
  // The runResult_ hook, when set, replaces the modal exec.
  if (runResult_)
    runResult_(result);
  else
    result.exec();
}

}  // namespace programs
