/*
 * Clears a controller's registration buffer as a chain of commands, each run on its own worker
 * thread. start confirms, opens a modal progress window and runs the state read. Each worker posts
 * a completion message, which event() routes to stepCompleted. stepCompleted picks the next step:
 * a download first when registrations are waiting, then the clearing, or else finish. The
 * controller is captured at construction and put back into the link before every command. finish
 * reports the outcome, closes the progress window and emits done, which ClearRegistrationBuffer's
 * local event loop waits for.
 */
#include "controllers/bufferclearing.h"

#include <QDeadlineTimer>
#include <QEventLoop>

#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/tform_proces_infd.h"
#include "controllers/tfrm_wybierzkvl.h"
#include "link/controllerlink.h"
#include "link/maintenance.h"
#include "link/twatekrs.h"
#include "shell/session.h"

namespace controllers {

using kwzlink::ControllerLink;
namespace rc = kwzlink::rc;

namespace {

// Gauge positions: 1 after the state read, 2 after a download, 3 after clearing. A run without a
// download jumps from 1 to 3.
constexpr int kGaugeMaximum = 3;
constexpr int kWorkerEndWaitMs = 5000;

}  // namespace

BufferClearing::BufferClearing(QObject* parent) : QObject(parent), controller_(ControllerLink::instance().Current) {}

BufferClearing::~BufferClearing() {
  // A worker still running is asked to stop through the link's interrupt flag and waited for at
  // most five seconds.
  if (worker_) {
    ControllerLink::instance().InterruptRequest = true;
    worker_->wait(QDeadlineTimer(kWorkerEndWaitMs));
  }
  // This is the message finish sends to take the progress window down, here for an object
  // destroyed mid-run.
  if (progress_) postMessage(progress_, msg::Progress, 0, 0);
}

bool BufferClearing::start() {
  // One run per object: step_ never goes back to Idle, so a finished object refuses as well.
  if (step_ != Step::Idle) return false;
  if (!Dialogs::current().askYesNo(QStringLiteral("Potwierdź kasowanie bufora rejestracji"))) return false;
  auto* progress = new TForm_Proces_Infd(0, kGaugeMaximum, QStringLiteral("Proszę czekać ...: ") + controller_.name,
                                         QString(), QString(), this, true);
  // Nothing else is started on the link while it runs.
  progress->setWindowModality(Qt::ApplicationModal);
  progress->show();
  progress_ = progress;
  return run(Step::State, kwzlink::command::CurrentState);
}

bool BufferClearing::run(Step step, int command) {
  step_ = step;
  command_ = command;
  // Another window may have changed the shared CurrentController since construction; restoring the
  // captured one keeps every step on the same controller.
  ControllerLink::instance().Current = controller_;
  auto* worker = new kwzlink::TWatekRs(true, this, command, command, controller_.port, controller_.address,
                                       controller_.speed, controller_.protocol);
  worker_ = worker;
  // The worker comparison stops an earlier thread's end from clearing the pointer to a newer
  // worker. The step comparison is false once a normal completion has moved the chain on.
  worker->setOnTerminate([this, step, worker] {
    if (worker_ == worker) worker_ = nullptr;
    // Every command completes before its thread ends; should one not, the
    // progress window must not stay up.
    if (step_ == step) finish(rc::NothingExchanged, false);
  });
  worker->start(QThread::LowestPriority);
  return true;
}

void BufferClearing::gauge(int position) {
  if (progress_) postMessage(progress_, msg::Progress, position, 1);
}

void BufferClearing::stepCompleted(kwzlink::ResultCode result) {
  switch (step_) {
    case Step::State: {
      gauge(1);
      if (result != rc::Ok) return finish(result);
      // No unread registrations: the clearing runs straight away.
      if (!kwzlink::RegistrationsWaiting(ControllerLink::instance().CurrentState))
        return void(run(Step::Clear, kwzlink::command::IdentifyAndClearBuffer));
      const Dialogs::Answer answer = Dialogs::current().askYesNoCancel(
          QStringLiteral("W buforze sterownika %1 są rejestracje, które nie zostały jeszcze odczytane.\r\n"
                         "Czy odczytać je przed kasowaniem bufora?")
              .arg(controller_.name));
      if (answer == Dialogs::Answer::Yes) return void(run(Step::Download, kwzlink::command::IdentifyAndDownload));
      if (answer == Dialogs::Answer::No) return void(run(Step::Clear, kwzlink::command::IdentifyAndClearBuffer));
      // Cancel ends quietly: no message is shown, but the progress window is still closed.
      return finish(rc::Ok, false);
    }
    case Step::Download:
      gauge(2);
      // Registrations that could not be taken are not cleared away.
      if (result != rc::Ok) return finish(result);
      return void(run(Step::Clear, kwzlink::command::IdentifyAndClearBuffer));
    case Step::Clear:
      gauge(kGaugeMaximum);
      return finish(result);
    case Step::Idle:
    case Step::Finished:
      return;
  }
}

void BufferClearing::finish(kwzlink::ResultCode result, bool tell) {
  step_ = Step::Finished;
  if (tell) {
    if (result == rc::Ok)
      Dialogs::current().information(QStringLiteral("Wykonano - Kasowanie bufora rejestracji w sterownikach: ") +
                                     controller_.name);
    else
      Dialogs::current().error(kwzlink::ResultText(result) + QStringLiteral(" ") + controller_.name);
  }
  if (progress_) postMessage(progress_, msg::Progress, 0, 0);
  progress_ = nullptr;
  emit done();
}

bool BufferClearing::event(QEvent* e) {
  if (const PostedMessage* m = PostedMessage::of(e)) {
    // Cancel only raises the link's interrupt flag; the step still ends through its completion
    // message or its worker's end.
    if (m->message == msg::ProgressCancel) {
      ControllerLink::instance().InterruptRequest = true;
    } else if (m->message == msg::Completion && m->wParam == command_ && step_ != Step::Idle &&
               step_ != Step::Finished) {
      stepCompleted(static_cast<kwzlink::ResultCode>(m->lParam));
    }
    return true;
  }
  return QObject::event(e);
}

void ClearRegistrationBuffer(QWidget* owner, shell::Session& session) {
  if (!chooseController(owner, session)) return;
  // Made after the chooser, so it captures the controller just chosen.
  BufferClearing clearing;
  QEventLoop loop;
  QObject::connect(&clearing, &BufferClearing::done, &loop, &QEventLoop::quit);
  // A declined confirmation returns here; otherwise the loop would wait for a done that never
  // comes.
  if (!clearing.start()) return;
  loop.exec();
}

}  // namespace controllers
