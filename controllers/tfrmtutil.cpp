/*
 * A modal progress window that runs store::tableutil::checkTables once, shortly after it is first
 * shown. It shows the checker's callbacks in two bars and two labels and keeps the report. While
 * the check runs, the window refuses to close, and afterwards it accepts itself when closesItself_
 * is set. CheckTables builds the window on the stack, runs it with exec, and returns the report.
 */
#include "controllers/tfrmtutil.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/clock.h"

namespace controllers {

namespace {
// The pauses of the check: before it starts, after a rebuild, before the
// window goes; long enough to read the line, never waiting for a person.
constexpr int kPauseMs = 2000;

QProgressBar* bar(const QString& name, QWidget* parent) {
  auto* b = new QProgressBar(parent);
  b->setObjectName(name);
  b->setRange(0, 100);
  b->setValue(0);
  return b;
}
}  // namespace

TFrmTUTIL::TFrmTUTIL(QString dataDirectory, QStringList leaveOut, QWidget* parent)
    : QDialog(parent), directory_(std::move(dataDirectory)), leaveOut_(std::move(leaveOut)) {
  setObjectName(QStringLiteral("FrmTUTIL"));
  setWindowTitle(QStringLiteral("Przebudowa bazy"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* l1 = new QLabel(QStringLiteral("Proces sprawdzania"), this);
  l1->setObjectName(QStringLiteral("Label1"));
  layout->addWidget(l1);
  overall_ = bar(QStringLiteral("ProgressBar1"), this);
  layout->addWidget(overall_);
  auto* l2 = new QLabel(QStringLiteral("Bieżące zadanie:"), this);
  l2->setObjectName(QStringLiteral("Label2"));
  layout->addWidget(l2);
  task_ = bar(QStringLiteral("ProgressBar2"), this);
  layout->addWidget(task_);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("L_komunikat"));
  layout->addWidget(message_);
  auto* wait = new QLabel(QStringLiteral("Proszę czekać ..."), this);
  wait->setObjectName(QStringLiteral("Label3"));
  layout->addWidget(wait);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("L_status"));
  status_->setWordWrap(true);
  layout->addWidget(status_);
  setMinimumWidth(460);
}

void TFrmTUTIL::pause(int ms) { Clock::current().pump(ms); }

void TFrmTUTIL::run() {
  // ran_ limits the check to one run; running_ also blocks re-entry through the event processing
  // done during the check.
  if (running_ || ran_) return;
  running_ = true;
  ran_ = true;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on every exit, including an exception from checkTables.
  struct Restore {
    ~Restore() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  pause(kPauseMs);
  store::tableutil::CheckEvents events;
  // Repaints the bars and labels without handling clicks or keys in the middle of the check.
  const auto refresh = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  events.overall = [this, refresh](int done, int count) {
    // With zero tables the range is 0..1 rather than 0..0, which QProgressBar would show as a busy
    // indicator.
    overall_->setRange(0, std::max(1, count));
    overall_->setValue(done);
    refresh();
  };
  events.status = [this, refresh](const QString& text) {
    status_->setText(QDir::toNativeSeparators(text));
    // Each new status line starts the task bar from zero.
    task_->setValue(0);
    refresh();
  };
  events.message = [this, refresh](const QString& text) {
    message_->setText(text);
    refresh();
  };
  events.task = [this, refresh](store::tableutil::Phase, int percent) {
    task_->setValue(percent);
    refresh();
  };
  events.afterRebuild = [this] { pause(kPauseMs); };
  report_ = store::tableutil::checkTables(directory_, leaveOut_, events);
  message_->clear();
  status_->setText(QStringLiteral("Koniec sprawdzania"));
  pause(kPauseMs);
  running_ = false;
  // Accepts only when the window is still shown and set to close itself; otherwise it waits to be
  // closed.
  if (isVisible() && closesItself_) accept();
}

void TFrmTUTIL::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (started_) return;
  started_ = true;
  // Deferred with a zero-delay timer so the window is painted before the blocking check starts.
  QTimer::singleShot(0, this, [this] { run(); });
}

void TFrmTUTIL::closeEvent(QCloseEvent* e) {
  // A rebuild cut off half-way would be rolled back, but the person would
  // not know which tables were done.
  if (running_) e->ignore();
  else QDialog::closeEvent(e);
}

// Escape does nothing while the check runs.
void TFrmTUTIL::reject() {
  if (!running_) QDialog::reject();
}

store::tableutil::CheckReport CheckTables(const QString& dataDirectory, const QStringList& leaveOut, QWidget* owner) {
  // Lives on the stack, so the report is read after exec returns and before the window goes.
  TFrmTUTIL window(dataDirectory, leaveOut, owner);
  window.exec();
  return window.report();
}

}  // namespace controllers
