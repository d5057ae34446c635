/*
 * A dialog that sends a date and time to the current controller through a TWatekRs worker running
 * the SetClock command. send builds a ClockBlock from the PC clock or from the pickers, marks the
 * dialog busy and starts the worker with the block's address. The worker's Completion message
 * carrying that same address ends the busy state and reports the result. The worker's terminate
 * callback ends the busy state when no completion came. While busy, Send and Close are disabled
 * and reject does nothing; the destructor asks the link to interrupt and waits for the worker.
 */
#include "controllers/tdatakvldlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/twatekrs.h"

namespace controllers {

using kwzlink::ControllerLink;

namespace {

// Interval of the timer that refreshes Label_Zegar.
constexpr int kTickMs = 450;
// Longest time, 5 s, that the destructor waits for a running worker after asking it to stop.
constexpr int kWorkerEndWaitMs = 5000;
const QDate kFirstDate(1901, 1, 1);
const QDate kLastDate(2099, 12, 31);

}  // namespace

TDataKVLDlg::TDataKVLDlg(const kwzlink::CurrentController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setObjectName(QStringLiteral("DataKVLDlg"));
  setWindowTitle(QStringLiteral("Ustawienie daty i czasu sterownika Sterownik: ") + controller.name);

  clock_ = new QLabel(this);
  clock_->setObjectName(QStringLiteral("Label_Zegar"));
  clock_->setAlignment(Qt::AlignCenter);
  QFont large = clock_->font();
  large.setPointSize(22);
  large.setBold(true);
  clock_->setFont(large);
  dateLabel_ = new QLabel(QStringLiteral("Data"), this);
  dateLabel_->setObjectName(QStringLiteral("Label_Data"));
  timeLabel_ = new QLabel(QStringLiteral("Godzina"), this);
  timeLabel_->setObjectName(QStringLiteral("Label_Godzina"));
  date_ = new QDateEdit(this);
  date_->setObjectName(QStringLiteral("DateEdit1"));
  date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  date_->setDateRange(kFirstDate, kLastDate);
  date_->setCalendarPopup(true);
  time_ = new QTimeEdit(this);
  time_->setObjectName(QStringLiteral("TimeEdit1"));
  time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  sendSet_ = new QCheckBox(QStringLiteral("Wyślij ustawione"), this);
  sendSet_->setObjectName(QStringLiteral("CheckBox_Ustawione"));
  send_ = new QPushButton(QStringLiteral("&Wyślij"), this);
  send_->setObjectName(QStringLiteral("Bit_Wyslij"));
  close_ = new QPushButton(QStringLiteral("Zamknij"), this);
  close_->setObjectName(QStringLiteral("Bit_Zamknij"));
  close_->setDefault(true);
  animation_ = new QProgressBar(this);
  animation_->setObjectName(QStringLiteral("Animate1"));
  // A range of 0 to 0 makes the bar a busy indicator with no value.
  animation_->setRange(0, 0);
  animation_->setTextVisible(false);
  QSizePolicy keep = animation_->sizePolicy();
  // Keeping its size while hidden stops the buttons from shifting when the animation shows and
  // hides.
  keep.setRetainSizeWhenHidden(true);
  animation_->setSizePolicy(keep);
  animation_->hide();

  auto* pickers = new QGridLayout;
  pickers->addWidget(dateLabel_, 0, 0);
  pickers->addWidget(date_, 0, 1);
  pickers->addWidget(timeLabel_, 1, 0);
  pickers->addWidget(time_, 1, 1);
  pickers->addWidget(sendSet_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(animation_, 1);
  buttons->addWidget(send_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(clock_);
  layout->addLayout(pickers);
  layout->addStretch();
  layout->addLayout(buttons);
  resize(480, 230);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(kTickMs);
  connect(timer_, &QTimer::timeout, this, &TDataKVLDlg::tick);
  connect(sendSet_, &QCheckBox::toggled, this, &TDataKVLDlg::setSendSet);
  connect(send_, &QPushButton::clicked, this, [this] { send(); });
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  // The box starts unticked, so no signal fires; this call disables the pickers directly.
  setSendSet(false);
  // The pickers and the clock label show the PC's time before the timer's first timeout.
  takePcTime();
  tick();
  timer_->start();
}

TDataKVLDlg::~TDataKVLDlg() {
  // The worker posts to this dialog and reads its block: it must be gone first.
  if (worker_) {
    // InterruptRequest is set on the shared link, so it reaches the command under way. The wait
    // returns after 5 s even if the worker has not ended.
    ControllerLink::instance().InterruptRequest = true;
    worker_->wait(QDeadlineTimer(kWorkerEndWaitMs));
  }
}

void TDataKVLDlg::tick() {
  clock_->setText(Clock::current().now().dateTimeText());
  // Grey while the time sent is the one set by hand, not this one.
  QPalette p = clock_->palette();
  p.setColor(QPalette::WindowText, sendSet_->isChecked() ? QColor(Qt::gray) : QColor(Qt::darkBlue));
  clock_->setPalette(p);
}

void TDataKVLDlg::takePcTime() {
  const QDateTime now = Clock::current().now().qdatetime();
  date_->setDate(now.date());
  time_->setTime(now.time());
}

void TDataKVLDlg::setSendSet(bool set) {
  // The guard stops a second setChecked when the call comes from the box's own toggled signal.
  // Called directly with a new value, it ticks the box, which calls back once more with the same
  // value before this call goes on.
  if (sendSet_->isChecked() != set) sendSet_->setChecked(set);
  date_->setEnabled(set);
  time_->setEnabled(set);
  tick();
}

bool TDataKVLDlg::send() {
  // A press while busy starts nothing and returns false.
  if (busy_) return false;
  // The PC's time of this press, unless the pickers' is to be sent.
  const DateTime at =
      sendSet_->isChecked()
          ? DateTime::fromQDateTime(
                QDateTime(date_->date(), QTime(time_->time().hour(), time_->time().minute(), time_->time().second())))
          : Clock::current().now();
  // block_ is filled before the worker starts. Its address is the worker's argument and the tag
  // that the completion is matched by.
  block_ = kwzlink::ClockBlockOf(at);
  setIdle(false);
  // Replaces whatever controller the link had as current with this dialog's.
  ControllerLink::instance().Current = controller_;
  auto* worker = new kwzlink::TWatekRs(true, this, reinterpret_cast<std::intptr_t>(&block_), kwzlink::command::SetClock,
                                       controller_.port, controller_.address, controller_.speed, controller_.protocol);
  worker_ = worker;
  // Only the end of the worker in hand counts: an earlier one's can arrive
  // after the next send started. The dialog may be gone by then.
  worker->setOnTerminate([self = QPointer<TDataKVLDlg>(this), worker] {
    if (!self || self->worker_ != worker) return;
    self->worker_ = nullptr;
    if (self->busy_) self->setIdle(true);  // no completion came: the dialog must not stay busy
  });
  worker->start(QThread::LowestPriority);
  return true;
}

void TDataKVLDlg::setIdle(bool idle) {
  busy_ = !idle;
  send_->setEnabled(idle);
  close_->setEnabled(idle);
  animation_->setVisible(!idle);
}

void TDataKVLDlg::completed(kwzlink::ResultCode result) {
  setIdle(true);
  // Any result other than Ok is shown as an error, with the link's text for that code.
  if (result == kwzlink::rc::Ok)
    Dialogs::current().information(QStringLiteral("Data i godzina zostały zmienione"));
  else
    Dialogs::current().error(QStringLiteral("Błąd: ") + kwzlink::ResultText(result));
}

bool TDataKVLDlg::event(QEvent* e) {
  // Every posted message is consumed, even one for another block or one arriving while idle; only
  // a Completion tagged with block_'s address while busy ends the send.
  if (const PostedMessage* m = PostedMessage::of(e)) {
    if (m->message == msg::Completion && m->wParam == reinterpret_cast<std::intptr_t>(&block_) && busy_)
      completed(static_cast<kwzlink::ResultCode>(m->lParam));
    return true;
  }
  return QDialog::event(e);
}

void TDataKVLDlg::changeEvent(QEvent* e) {
  // A date and time typed in stay (a failed send is tried again with them).
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && !busy_ && !sendSet_->isChecked()) takePcTime();
  QDialog::changeEvent(e);
}

bool RefuseClockFor(const kwzlink::CurrentController& controller) {
  // Only the exact type text kTdzTypeText is refused; any other controller passes with no dialog.
  if (controller.typeText != kwzlink::kTdzTypeText) return false;
  Dialogs::current().warning(QStringLiteral("Wybrana funkcja jest niedostępna dla:  TDZ 6000"));
  return true;
}

void TDataKVLDlg::reject() {
  // The command under way writes into this dialog's block and posts to it.
  if (!busy_) QDialog::reject();
}

}  // namespace controllers
