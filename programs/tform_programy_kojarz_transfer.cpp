// The program transfers of the management window: marking the slots,
// starting commands 19 and 9 on the worker thread, the busy state with its
// progress and "Przerwij", the completion (saving or comparing what was
// read), and closing while a transfer runs.
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <cmath>

#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/loadcurrentcontroller.h"
#include "link/controllerlink.h"
#include "link/programtransfer.h"
#include "link/twatekrs.h"
#include "programs/progresspanel.h"
#include "programs/tform_porownaj_programy.h"
#include "programs/tform_programy_kojarz.h"
#include "shell/session.h"
#include "store/module/datamodule1.h"

namespace programs {

using kwzlink::ControllerLink;
using kwzlink::ProgramTransferBuffer;
using kwzlink::ResultCode;

namespace {
// These two texts are chosen by startCommand according to whether the failed command sends or
// reads.
const QString kSendFailed = QStringLiteral("Wystąpił błąd przy wysyłaniu danych !");
const QString kReceiveFailed = QStringLiteral("Wystąpił błąd przy odbieraniu danych !");
// The window geometry is kept in this ini file under the "Kwz_programy/Geometry" key.
const QString kPlacementFile = QStringLiteral("Brevald.ini");
const QString kPlacementSection = QStringLiteral("Kwz_programy");
}  // namespace

void TForm_Programy_Kojarz::enterBusy(const QString& status) {
  // busy_ is the guard that every action on both pages tests first.
  busy_ = true;
  status_->setText(status);
  updateControls();
}

void TForm_Programy_Kojarz::leaveBusy() {
  busy_ = false;
  status_->clear();
  // Leaving busy also resets the status text and the progress to 0, so the next transfer starts
  // from empty.
  progress_->setPercent(0);
  updateControls();
}

QString TForm_Programy_Kojarz::statusText() const { return status_->text(); }
int TForm_Programy_Kojarz::progressPercent() const { return progress_->percent(); }

void TForm_Programy_Kojarz::markSlots() {
  ProgramTransferBuffer& b = ProgramTransferBuffer::instance();
  // The buffer's selection is rebuilt from scratch. Each selected row index becomes a slot number,
  // so row i stands for slot i.
  b.clearSelection();
  for (const QListWidgetItem* item : slotList_->selectedItems()) b.select(slotList_->row(item));
}

bool TForm_Programy_Kojarz::loadController(int controller) {
  // The transfer goes to the controller chosen on its page, wherever the
  // controller table was moved to meanwhile.
  store::Dataset& controllers = *session_.dataModule->Tab_logger;
  bool found = false;
  try {
    // An id of 0 is never searched. A store error counts as not found, and both cases lead to the
    // same error message.
    found = controller != 0 && controllers.locate({QStringLiteral("Id_numer")}, {controller});
  } catch (const store::StoreError&) {
    found = false;
  }
  if (!found) {
    Dialogs::current().error(QStringLiteral("Błąd inicjacji parametrów sterownika !"));
    return false;
  }
  return controllers::LoadCurrentController(controllers);
}

bool TForm_Programy_Kojarz::startCommand(int command, const QString& status) {
  const kwzlink::CurrentController& c = ControllerLink::instance().Current;
  // The controller and type are recorded at the start because the completion handlers use them,
  // while the user may change the choice during the transfer.
  transferController_ = c.id;
  transferType_ = typeText();
  try {
    auto* worker = new kwzlink::TWatekRs(true, this, command, command, c.port, c.address, c.speed, c.protocol);
    worker_ = worker;
    // Completion is awaited before the thread starts, so its completion message cannot arrive
    // unexpected.
    awaitingCompletion_ = true;
    // Without its completion message (an unexpected failure in the command)
    // the end of the thread still ends the busy state.
    QPointer<TForm_Programy_Kojarz> self(this);
    // Only the end of the worker in hand counts: an earlier one's can arrive
    // after the next command started.
    worker->setOnTerminate([self, worker] {
      if (self && self->worker_ == worker && self->awaitingCompletion_) {
        self->awaitingCompletion_ = false;
        self->leaveBusy();
      }
    });
    status_->setText(status);
    worker->start(QThread::LowestPriority);
  } catch (const std::exception&) {
    // Creating or starting the worker failed, so no completion message will come.
    awaitingCompletion_ = false;
    const bool sending = command == kwzlink::command::SendPrograms || command == kwzlink::command::SendConditions;
    Dialogs::current().information(sending ? kSendFailed : kReceiveFailed);
    leaveBusy();
    return false;
  }
  return true;
}

bool TForm_Programy_Kojarz::sendPrograms() {
  if (busy_ || controllerId_ == 0) return false;
  enterBusy({});
  if (!loadController(controllerId_)) {
    leaveBusy();
    return false;
  }
  ProgramTransferBuffer& b = ProgramTransferBuffer::instance();
  // Slots are marked only after the controller loaded; the count is checked after fillForSend has
  // filled the buffer.
  markSlots();
  try {
    programs_.fillForSend(b, controllerId_, typeText());
  } catch (const store::StoreError&) {
    Dialogs::current().information(kSendFailed);
    leaveBusy();
    return false;
  }
  if (b.selectedCount == 0) {
    Dialogs::current().warning(QStringLiteral("Wybierz programy do przesłania i spróbuj ponownie !"));
    leaveBusy();
    return false;
  }
  // The question comes last, after every check, so a "Yes" starts the send immediately.
  if (!Dialogs::current().askYesNo(QStringLiteral("Czy wysłać zaznaczone programy ?"))) {
    leaveBusy();
    return false;
  }
  return startCommand(kwzlink::command::SendPrograms, QStringLiteral("Wysyłanie programów"));
}

bool TForm_Programy_Kojarz::readPrograms() {
  return startRead(ReadMode::Read, QStringLiteral("Nie wybrałeś programów do aktualizacji !"),
                   QStringLiteral("Odbieranie programów"));
}

bool TForm_Programy_Kojarz::comparePrograms() {
  return startRead(ReadMode::Compare, QStringLiteral("Nie wybrałeś programów do porównania !"),
                   QStringLiteral("Porównywanie programów"));
}

bool TForm_Programy_Kojarz::startRead(ReadMode mode, const QString& nothingMarked, const QString& status) {
  if (busy_ || controllerId_ == 0) return false;
  // Marking is checked before busy is entered, so this early exit needs no leaveBusy.
  markSlots();
  if (ProgramTransferBuffer::instance().selectedCount == 0) {
    Dialogs::current().warning(nothingMarked);
    return false;
  }
  readMode_ = mode;
  enterBusy({});
  if (!loadController(controllerId_)) {
    leaveBusy();
    return false;
  }
  return startCommand(kwzlink::command::ReadPrograms, status);
}

// This only raises the shared flag; a later condition send clears it again.
void TForm_Programy_Kojarz::interrupt() { ControllerLink::instance().InterruptRequest = true; }

bool TForm_Programy_Kojarz::event(QEvent* e) {
  const PostedMessage* m = PostedMessage::of(e);
  // Events that are not posted messages go to QDialog; every posted message is consumed here.
  if (!m) return QDialog::event(e);
  // Progress arriving after busy has ended is dropped, so the reset bar stays at 0.
  if (m->message == msg::TransferProgress && busy_) progress(m->wParam, m->lParam);
  const bool ours = m->wParam == kwzlink::command::ReadPrograms || m->wParam == kwzlink::command::SendPrograms ||
                    m->wParam == kwzlink::command::ReadConditions || m->wParam == kwzlink::command::SendConditions;
  // Completion messages for other commands, or ones arriving after the terminate callback has
  // already ended busy, are ignored.
  if (m->message == msg::Completion && ours && awaitingCompletion_)
    completed(static_cast<int>(m->wParam), static_cast<ResultCode>(m->lParam));
  return true;
}

void TForm_Programy_Kojarz::progress(std::int64_t done, std::int64_t selected) {
  progress_->setPercent(
      selected > 0 ? static_cast<int>(std::lround(100.0 * static_cast<double>(done) / static_cast<double>(selected)))
                   : 0);
}

void TForm_Programy_Kojarz::completed(int command, ResultCode result) {
  // The flag is cleared first, so the worker's terminate callback does not call leaveBusy a second
  // time.
  awaitingCompletion_ = false;
  leaveBusy();
  if (result != kwzlink::rc::Ok) {
    QString text = kwzlink::ResultText(result);
    // Every command except a program read adds the controller's name in upper case; an empty text
    // shows no dialog.
    if (command != kwzlink::command::ReadPrograms)
      text += QStringLiteral(": ") + ControllerLink::instance().Current.name.toUpper();
    if (!text.isEmpty()) Dialogs::current().information(text);
    // A read that did not end well is neither saved nor compared: the
    // slots after the failure hold whatever they held before.
    return;
  }
  if (command == kwzlink::command::ReadConditions) {
    if (conditionReadMode_ == ReadMode::Compare)
      conditionsCompareCompleted();
    else
      conditionsReadCompleted();
    return;
  }
  // Sends end here, with nothing to save or compare.
  if (command != kwzlink::command::ReadPrograms) return;
  if (readMode_ == ReadMode::Compare)
    compareCompleted();
  else
    readCompleted();
}

void TForm_Programy_Kojarz::readCompleted() {
  if (!Dialogs::current().askYesNo(QStringLiteral("Czy zapisać odebrane programy ?"))) return;
  // The type recorded at the start is used, not the current one.
  programs_.saveReceived(ProgramTransferBuffer::instance(), transferType_);
  fillPrograms();
  fillSlots();
}

void TForm_Programy_Kojarz::compareCompleted() {
  QList<store::ProgramStore::Difference> differences;
  try {
    differences = programs_.compare(ProgramTransferBuffer::instance(), transferController_, transferType_);
  } catch (const store::StoreError&) {
    Dialogs::current().information(QStringLiteral("Błąd przy porównaniu progrmaów !"));
    return;
  }
  if (differences.isEmpty()) {
    Dialogs::current().information(QStringLiteral("Parametry programów w PC zgodne ze wybranym sterownikiem !"));
    return;
  }
  TForm_Porownaj_programy result(this);
  // Each row carries the slot number reported by the store.
  for (const auto& d : differences) result.addRow(d.slotNumber, d.text);
  if (runResult_)
    runResult_(result);
  else
    result.exec();
}

// --- closing and placement ------------------------------------------------

bool TForm_Programy_Kojarz::requestClose() {
  // Confirmation is asked only while a transfer runs. Closing does not stop the transfer.
  if (busy_ && !Dialogs::current().askYesNo(QStringLiteral(
                   "Trwa komunikacja ze sterownikiem. Wskazane jest, aby zaczekać na jej zakończenie.\r\n"
                   "Czy chcesz zamknąć to okno ?")))
    return false;
  // The transfer goes on; its completion is handled when it comes.
  done(QDialog::Accepted);
  return true;
}

void TForm_Programy_Kojarz::closeEvent(QCloseEvent* e) {
  // Both the window's close button and Escape (through reject) go through requestClose.
  if (requestClose())
    e->accept();
  else
    e->ignore();
}

void TForm_Programy_Kojarz::reject() { requestClose(); }

void TForm_Programy_Kojarz::showEvent(QShowEvent* e) {
  // prepare runs on every show, not only the first one.
  QDialog::showEvent(e);
  prepare();
}

void TForm_Programy_Kojarz::hideEvent(QHideEvent* e) {
  // The placement is saved before the base hide handling.
  savePlacement();
  QDialog::hideEvent(e);
}

void TForm_Programy_Kojarz::restorePlacement() {
  // Without a startup directory, no placement is read or written.
  if (session_.startupDirectory.isEmpty()) return;
  QSettings ini(session_.filePath(kPlacementFile), QSettings::IniFormat);
  const QByteArray geometry = ini.value(kPlacementSection + QStringLiteral("/Geometry")).toByteArray();
  // When no geometry is stored, the window keeps its default placement.
  if (!geometry.isEmpty()) restoreGeometry(geometry);
}

void TForm_Programy_Kojarz::savePlacement() const {
  if (session_.startupDirectory.isEmpty()) return;
  QSettings ini(session_.filePath(kPlacementFile), QSettings::IniFormat);
  ini.setValue(kPlacementSection + QStringLiteral("/Geometry"), saveGeometry());
}

}  // namespace programs
