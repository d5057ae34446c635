/*
 * Runs the controller monitor: a page of boxes, each showing one slot of MonitorSlots, polled one
 * controller per Timer1 tick. Each tick positions Tab_logger on the next controller, alternating
 * with the detail view's controller while that view is open. It then loads that controller as the
 * link's current one and starts a TWatekRs worker that reads the controller's current state into
 * the shared CurrentStateRecord. The worker's terminate callback runs workerEnded and then
 * complete. These copy the record into the slot, sample the on-line process, redraw the box,
 * refresh the detail view and may start a download into a separate block. busy_ counts the
 * exchanges in progress and holds back new ticks. A close request waits for the next read to
 * complete or for TimerZwisnal to run out.
 */
#include "controllers/tfrm_monitor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "common/clock.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/autoreaddecision.h"
#include "controllers/loadcurrentcontroller.h"
#include "controllers/tfrm_detal.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/twatekrs.h"
#include "shell/session.h"
#include "store/engine/dataset.h"
#include "store/engine/storeerror.h"
#include "store/module/datamodule1.h"

namespace controllers {

using kwzlink::ControllerLink;
using kwzlink::CurrentStateRecord;

namespace {

// This is how long the destructor waits for a running worker after asking the link to stop.
constexpr int kWorkerEndWaitMs = 5000;
// The cap is checked in startDownload. complete runs before workerEnded lowers busy_, so a
// download starts with busy_ at 1 and raises it to 2.
constexpr int kMaxMonitorThreads = 2;

const QString kWhite = QStringLiteral("white");
const QString kLime = QStringLiteral("lime");
const QString kInitReadAct = QStringLiteral("Thread: init read act.");

// The whole part of a value as the controller's texts show it ("72.5" is
// 72, "-3.4" is -3); what is no number at all ("***", "--") counts as 0.
QString wholeNumber(const QString& text) {
  // An optional sign and then the leading digits are kept; everything from the first other
  // character on is dropped. For example " 12 C" gives "12". An empty prefix makes toInt fail,
  // which gives "0".
  const QString t = text.trimmed();
  int end = 0;
  if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) ++end;
  while (end < t.size() && t[end].isDigit()) ++end;
  bool ok = false;
  const int value = t.left(end).toInt(&ok);
  return QString::number(ok ? value : 0);
}

bool settingsInRange(const kwzlink::CurrentController& c) {
  // Outside ports 1..8, addresses 0..247 or speeds 2400..115200, startRead reports the controller
  // instead of starting a worker.
  return c.port >= 1 && c.port <= 8 && c.address >= 0 && c.address <= 247 && c.speed >= 2400 && c.speed <= 115200;
}

QString lampStyle(bool lit) {
  return lit ? QStringLiteral("background: lime; border: 1px solid black; border-radius: 6px;")
             : QStringLiteral("background: #404040; border: 1px solid black; border-radius: 6px;");
}

QString arrowStyle(bool enabled) {
  return enabled ? QStringLiteral("QToolButton { background: blue; color: white; }")
                 : QStringLiteral("QToolButton { background: navy; color: gray; }");
}

}  // namespace

TFrm_monitor::TFrm_monitor(shell::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("Frm_monitor"));
  setWindowTitle(QStringLiteral("Monitor stanu urządzeń"));

  auto* area = new QWidget(this);
  buildBoxes(area);

  pageLabel_ = new QLabel(this);
  pageLabel_->setObjectName(QStringLiteral("L_strona"));
  QFont big = pageLabel_->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  pageLabel_->setFont(big);
  previous_ = new QToolButton(this);
  previous_->setObjectName(QStringLiteral("SB_Poprzednia"));
  previous_->setArrowType(Qt::LeftArrow);
  previous_->setToolTip(QStringLiteral("Poprzednia strona"));
  previous_->setMinimumSize(40, 32);
  next_ = new QToolButton(this);
  next_->setObjectName(QStringLiteral("SB_Nastepna"));
  next_->setArrowType(Qt::RightArrow);
  next_->setToolTip(QStringLiteral("Następna strona"));
  next_->setMinimumSize(40, 32);
  connect(previous_, &QToolButton::clicked, this, &TFrm_monitor::previousPage);
  connect(next_, &QToolButton::clicked, this, &TFrm_monitor::nextPage);

  closePicture_ = new QLabel(this);
  closePicture_->setObjectName(QStringLiteral("Img_Zamknij"));
  closePicture_->setPixmap(style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(32, 32));
  closePicture_->setCursor(Qt::PointingHandCursor);
  closePicture_->installEventFilter(this);
  closeLabel_ = new QLabel(QStringLiteral("Zamknij"), this);
  closeLabel_->setObjectName(QStringLiteral("L_Zamknij"));
  closeLabel_->setCursor(Qt::PointingHandCursor);
  closeLabel_->installEventFilter(this);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("L_komunikat"));
  message_->setStyleSheet(QStringLiteral("color: maroon;"));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(previous_);
  bottom->addWidget(pageLabel_);
  bottom->addWidget(next_);
  bottom->addSpacing(16);
  bottom->addWidget(message_, 1);
  bottom->addWidget(closePicture_);
  bottom->addWidget(closeLabel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(area, 1);
  layout->addLayout(bottom);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kPollMs);
  connect(Timer1, &QTimer::timeout, this, &TFrm_monitor::Timer1Timer);
  TimerZwisnal = new QTimer(this);
  TimerZwisnal->setObjectName(QStringLiteral("TimerZwisnal"));
  TimerZwisnal->setInterval(kHangMs);
  connect(TimerZwisnal, &QTimer::timeout, this, &TFrm_monitor::TimerZwisnalTimer);

  // One detail view is created and kept. It shares slots_, so it shows the same stored records the
  // boxes are drawn from.
  detail_ = new TFrm_Detal(session_, slots_, this);
  updateArrows();
  pageLabel_->setText(QStringLiteral("1"));
}

TFrm_monitor::~TFrm_monitor() {
  // The worker posts to this window and writes the download block: both
  // must outlive it.
  if (worker_) {
    // InterruptRequest asks the link to stop, and the wait is capped at kWorkerEndWaitMs.
    ControllerLink::instance().InterruptRequest = true;
    worker_->wait(QDeadlineTimer(kWorkerEndWaitMs));
  }
  // A wait cursor still set by a pending close is restored here.
  if (cursorSet_) QApplication::restoreOverrideCursor();
}

void TFrm_monitor::buildBoxes(QWidget* area) {
  auto* grid = new QGridLayout(area);
  grid->setSpacing(6);
  // Boxes are laid out four to a row: box b goes to row (b-1)/4, column (b-1)%4, so box 6 sits at
  // row 1, column 1.
  for (int b = 1; b <= MonitorSlots::kBoxes; ++b) {
    Box& x = boxes_[static_cast<std::size_t>(b - 1)];
    x.frame = new QFrame(area);
    x.frame->setObjectName(QStringLiteral("Box%1").arg(b));
    x.frame->setFrameShape(QFrame::Box);
    x.frame->setMinimumSize(190, 96);
    x.frame->setCursor(Qt::PointingHandCursor);
    x.frame->installEventFilter(this);

    x.name = new QLabel(x.frame);
    x.name->setObjectName(QStringLiteral("LN%1").arg(b));
    QFont bold = x.name->font();
    bold.setBold(true);
    x.name->setFont(bold);
    x.second = new QLabel(x.frame);
    x.second->setObjectName(QStringLiteral("L2_%1").arg(b));
    x.second->setAutoFillBackground(true);
    x.second->setAlignment(Qt::AlignCenter);
    QFont secondFont = x.second->font();
    secondFont.setBold(true);
    x.second->setFont(secondFont);
    x.third = new QLabel(x.frame);
    x.third->setObjectName(QStringLiteral("L3_%1").arg(b));
    x.third->setAlignment(Qt::AlignCenter);
    x.lamp = new QLabel(x.frame);
    x.lamp->setObjectName(QStringLiteral("Lamp%1").arg(b));
    x.lamp->setFixedSize(12, 12);
    // The "lit" property mirrors the lamp's style, so lampsOff restyles only the lamps that are
    // on.
    x.lamp->setProperty("lit", false);
    x.lamp->setStyleSheet(lampStyle(false));

    auto* top = new QHBoxLayout;
    top->addWidget(x.name, 1);
    top->addWidget(x.lamp);
    auto* v = new QVBoxLayout(x.frame);
    v->addLayout(top);
    v->addWidget(x.second);
    v->addWidget(x.third);
    setSecondLine(b, {}, kWhite);
    grid->addWidget(x.frame, (b - 1) / 4, (b - 1) % 4);
  }
}

// ---------------------------------------------------------------- opening

void TFrm_monitor::prepare() {
  // A worker left from before the last closing (a read that hung) still
  // holds the port: no exchange may start until it has ended.
  if (!worker_) busy_ = 0;
  // Each opening starts with closing neither requested nor allowed. The close picture is enabled
  // again because requestClose disabled it.
  closeRequested_ = false;
  closingAllowed_ = false;
  closePicture_->setEnabled(true);
  closeLabel_->setEnabled(true);
  closeLabel_->setText(QStringLiteral("Zamknij"));
  message_->clear();
  for (int b = 1; b <= MonitorSlots::kBoxes; ++b) {
    Box& x = boxes_[static_cast<std::size_t>(b - 1)];
    x.name->clear();
    x.third->clear();
    setSecondLine(b, {}, kWhite);
  }
  // The on-line processes stay with their controllers (rebuild keeps them):
  // the first read after the opening decides whether the process is still
  // the one the controller runs.
  if (session_.dataModule) {
    try {
      slots_.rebuild(*session_.dataModule);
      for (int i = 1; i <= slots_.count(); ++i) TdzOutOfSight(slots_.at(i).tdzDownload);
      store::Dataset& table = *session_.dataModule->Tab_logger;
      if (!table.active()) table.open();
      table.first();
    } catch (const store::StoreError& e) {
      // A store failure is shown in the message line, and the opening still goes on to show the
      // page and poll.
      tell(e.text());
    }
  }
  showing_ = true;
  // The kept offset reopens the page that was shown at closing, with names and boxes drawn from
  // the rebuilt slots.
  changePage(pageOffset_);
  Timer1->start();
}

// ---------------------------------------------------------------- polling

void TFrm_monitor::Timer1Timer() {
  // A tick does nothing while an exchange is counted in busy_, while the window is not showing, or
  // without a data module.
  if (busy_ != 0 || !showing_ || !session_.dataModule) return;
  // Another window's transaction holds the link (a download of the reading
  // window): the round goes on once it has ended.
  if (ControllerLink::instance().gate.busy()) return;
  try {
    // positionNext returns false only on an empty table, and then no read starts.
    if (!positionNext()) return;
  } catch (const store::StoreError& e) {
    tell(e.text());
    return;
  }
  startRead();
}

bool TFrm_monitor::positionNext() {
  store::Dataset& t = *session_.dataModule->Tab_logger;
  if (!t.active()) t.open();
  t.checkBrowseMode();
  if (t.isEmpty()) return false;
  const bool detailOpen = detail_->isOpen();
  // With the detail view closed, alternation_ is always true. With it open, the flag flips each
  // tick, so every second tick reads the detail view's controller.
  alternation_ = !(alternation_ && detailOpen);
  const auto wrapToNext = [&t] {
    t.next();
    if (t.eof()) t.first();
  };
  if (alternation_) {
    // The cursor goes to the record after the last one polled, wrapping to the first at the end.
    // If lastPolledId_ is 0 or its record is gone, the cursor stays where it is.
    if (lastPolledId_ != 0 && t.locate({QStringLiteral("Id_numer")}, {lastPolledId_})) wrapToNext();
    lastPolledId_ = t.asInt(QStringLiteral("Id_numer"));
  } else {
    // If the detail view's controller is not found by name, the round moves on to the next record
    // instead.
    if (!t.locate({QStringLiteral("NazwaSterow")}, {detail_->controllerName()})) wrapToNext();
  }
  return true;
}

void TFrm_monitor::startRead() {
  ControllerLink& link = ControllerLink::instance();
  // busy_ is raised before anything else, and each early return below lowers it again.
  ++busy_;
  link.CurrentState.clearLinkFields();
  if (!LoadCurrentController(*session_.dataModule->Tab_logger)) {
    --busy_;
    return;
  }
  const kwzlink::CurrentController c = link.Current;
  const int box = boxOfSlot(slots_.slotOfId(c.id));
  // Only the lamp of the controller being read is lit. A controller on another page lights none,
  // since its box is 0.
  lampsOff();
  lightLamp(box);
  pauseBeforeStart();
  // The pause pumps events, so the window may have been closed during it.
  if (!showing_) {
    --busy_;
    return;
  }
  if (!settingsInRange(c)) {
    // Told in the controller's box and under the boxes, not in a box that
    // waits for a click: the monitor runs unattended all day.
    if (box != 0) setSecondLine(box, kInitReadAct, kWhite);
    tell(c.name + QStringLiteral(": ") + kInitReadAct);
    --busy_;
    return;
  }
  // The worker gets the shared record's address as an integer and reads the controller's current
  // state into it.
  auto* worker = new kwzlink::TWatekRs(true, this, reinterpret_cast<std::intptr_t>(&link.CurrentState),
                                       kwzlink::command::CurrentState, c.port, c.address, c.speed, c.protocol);
  worker_ = worker;
  const int id = c.id;
  // The QPointer makes a terminate after the window is gone do nothing. The captured id files the
  // result under the controller that was read, even if Current has changed since.
  worker->setOnTerminate([self = QPointer<TFrm_monitor>(this), worker, id] {
    if (self) self->workerEnded(worker, id, false);
  });
  worker->start(QThread::LowestPriority);
}

void TFrm_monitor::pauseBeforeStart() {
  inStartPause_ = true;
  // Events are pumped for kStartPauseMs with input deferred. A box clicked meanwhile is only
  // recorded by eventFilter.
  Clock::current().pump(kStartPauseMs, Clock::Input::Deferred);
  inStartPause_ = false;
  // Only the last box clicked in the pause counts. It is opened by a queued call because showSlot
  // runs a modal loop and would otherwise hold back the worker's start until the view closes.
  if (const int box = std::exchange(clickedInPause_, 0)) {
    // Delivered by the event loop after the caller has started the worker.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<TFrm_monitor>(this), box] {
          if (self && self->showing_) self->openDetail(box);
        },
        Qt::QueuedConnection);
  }
}

void TFrm_monitor::workerEnded(kwzlink::TWatekRs* worker, int id, bool download) {
  // worker_ is cleared only when it is still this worker.
  if (worker_ == worker) worker_ = nullptr;
  // The download's worker no longer writes its block. A failed download
  // took nothing: the tdz6000's page is not counted as read.
  if (download) {
    if (downloadBlock_ && downloadBlock_->result != 0)
      if (const int slot = slots_.slotOfId(id)) slots_.at(slot).tdzDownload = {};
    // The block is released only here, after its worker has ended, because the worker writes into
    // it.
    downloadBlock_.reset();
  }
  // complete runs before busy_ is lowered, and the guard keeps busy_ from going below zero.
  complete(id);
  if (busy_ > 0) --busy_;
}

// ---------------------------------------------------------------- completion

void TFrm_monitor::complete(int id) {
  CurrentStateRecord& shared = ControllerLink::instance().CurrentState;
  const DateTime now = Clock::current().now();
  const int slot = slots_.slotOfId(id);
  if (slot != 0) {
    MonitorSlot& s = slots_.at(slot);
    const double firstSeen = s.stored.firstSeen;
    const std::int32_t savedBlockCount = s.stored.savedBlockCount;
    // The whole shared record replaces the slot's stored one, except firstSeen and
    // savedBlockCount, which the slot keeps across reads.
    s.stored = shared;
    s.stored.firstSeen = firstSeen;
    s.stored.savedBlockCount = savedBlockCount;
    // Every controller read, on the page shown or not: its on-line
    // process is written while it runs and forgotten once it stands.
    NoteTdzRead(s.tdzDownload, shared, now);
    // Only a successful read touches the on-line process. While the controller runs, a sample is
    // taken. Once it stands, the process, its program and the last sample time are forgotten.
    if (s.stored.result == 0) {
      if (s.stored.running) {
        sampleOnline(s, now);
      } else {
        s.onlineProcess = 0;
        s.onlineProgram = 0;
        s.lastSample = {};
      }
    }
    if (const int box = boxOfSlot(slot)) drawBox(box);
    // The message line is cleared when it was told about this controller (tell tags it with the
    // id) and the controller has now read without error.
    if (message_->property("controller").toInt() == id && s.stored.result == 0) message_->clear();
  }
  // The detail view is refreshed after the read of any controller, not only its own.
  if (detail_->isOpen()) postMessage(detail_, msg::DetailRefresh);

  // A read that ended after the window was let go (the ten seconds at
  // closing ran out) is stored and shown, and nothing more.
  if (!showing_) return;
  if (closeRequested_) {
    closingAllowed_ = true;
    close();
    return;
  }
  // No download starts while a backup runs.
  if (session_.backupRunning) return;
  // A controller beyond the 128th keeps no memory.
  CurrentStateRecord unslotted;
  TdzDownloadMemory unslottedTdz;
  if (!AutoReadDecision(shared, slot != 0 ? slots_.at(slot).stored : unslotted, now,
                        slot != 0 ? slots_.at(slot).tdzDownload : unslottedTdz))
    return;
  startDownload(id, slot);
}

void TFrm_monitor::startDownload(int id, int slot) {
  ControllerLink& link = ControllerLink::instance();
  CurrentStateRecord& shared = link.CurrentState;
  // For a tdz6000, the detail view's download gauge starts from 0.
  if (shared.typeText == QStringLiteral("tdz6000")) detail_->resetDownloadGauge();
  pauseBeforeStart();
  // After the pause, the download is dropped if the window closed, another worker is still out, or
  // busy_ has reached the cap.
  if (!showing_ || worker_ || busy_ >= kMaxMonitorThreads) return;
  // The download writes into its own copy of the record just read. The shared record is refilled
  // by the next poll.
  downloadBlock_ = std::make_unique<CurrentStateRecord>(shared);
  shared.writePos = 0;
  shared.readPos = 0;
  // The buffer is emptied by this download: its next filling is judged
  // afresh, so a pvx084r is fetched again when its count stands once more.
  if (slot != 0) {
    ForgetAutoReadMemory(slots_.at(slot).stored);
    RememberTdzDownload(slots_.at(slot).tdzDownload, *downloadBlock_);
  }
  const kwzlink::CurrentController& c = link.Current;
  auto* worker = new kwzlink::TWatekRs(true, this, reinterpret_cast<std::intptr_t>(downloadBlock_.get()),
                                       kwzlink::command::Download, c.port, c.address, c.speed, c.protocol);
  worker_ = worker;
  ++busy_;
  worker->setOnTerminate([self = QPointer<TFrm_monitor>(this), worker, id] {
    if (self) self->workerEnded(worker, id, true);
  });
  worker->start(QThread::LowestPriority);
  // While its box is on the page, the controller shows "Odczyt rejestracji" in lime for the
  // download.
  if (const int box = boxOfSlot(slot)) setSecondLine(box, QStringLiteral("Odczyt rejestracji"), kLime);
  shared.blockCount = 0;
}

void TFrm_monitor::sampleOnline(MonitorSlot& s, DateTime now) {
  if (!s.onlineEnabled || !session_.dataModule) return;
  store::TDataModule1& dm = *session_.dataModule;
  const CurrentStateRecord& r = s.stored;
  try {
    // A process remembered from before (also from before the monitor was
    // last closed) goes on while the controller runs the same program.
    if (s.onlineProcess == 0 || s.lastSample.isZero() || s.onlineProgram != r.program) {
      s.onlineProcess = dm.OpenOnlineProcess(s.id, r.program, now);
      s.onlineProgram = r.program;
      s.lastSample = {};
    }
    // A sample is taken first at once, and then each time the interval has passed. With 60000 ms
    // and a last sample at 10:00:00, a read at 10:00:59 writes nothing and one at 10:01:00 writes.
    if (s.lastSample.isZero() || s.lastSample.addMs(s.onlineIntervalMs) <= now) {
      s.lastSample = now;
      dm.AppendOnlineSample(s.onlineProcess, now, r.cycle, r.status, wholeNumber(r.measuredChamber),
                            wholeNumber(r.measuredCore), wholeNumber(r.measuredHumidity), wholeNumber(r.setChamber),
                            wholeNumber(r.setHumidity), r.cycleTime, r.setCycleTime);
    }
  } catch (const store::StoreError& e) {
    // Store errors are shown with the slot's name and not passed on, so polling continues.
    tell(s.name + QStringLiteral(": ") + e.text());
  }
}

// ---------------------------------------------------------------- boxes

int TFrm_monitor::boxOfSlot(int slot) const {
  // With page offset o, slot s maps to box s - o when o < s <= o + kBoxes, and to 0 otherwise.
  // With an offset of 0, slot 1 is box 1.
  if (slot <= pageOffset_ || slot > pageOffset_ + MonitorSlots::kBoxes) return 0;
  return slot - pageOffset_;
}

void TFrm_monitor::setSecondLine(int box, const QString& text, const QString& colour) {
  QLabel* l = boxes_[static_cast<std::size_t>(box - 1)].second;
  l->setText(text);
  l->setStyleSheet(QStringLiteral("QLabel { background: #202040; color: %1; }").arg(colour));
  l->setProperty("colour", colour);
}

void TFrm_monitor::drawBox(int box) {
  Box& x = boxes_[static_cast<std::size_t>(box - 1)];
  // An empty name means no controller stands in that slot, so the box is blanked.
  if (x.name->text().isEmpty()) {
    setSecondLine(box, {}, kWhite);
    x.third->clear();
    return;
  }
  const MonitorSlot& s = slots_.at(pageOffset_ + box);
  const CurrentStateRecord& r = s.stored;
  // A read with a nonzero result shows "BRAK" / "POŁĄCZENIA". A running controller shows its
  // process name and its program and cycle. A standing one shows its type's status text.
  if (r.result != 0) {
    setSecondLine(box, QStringLiteral("BRAK"), kWhite);
    x.third->setText(QStringLiteral("POŁĄCZENIA"));
  } else if (r.running) {
    QString name;
    try {
      if (session_.dataModule) name = SlotProcessName(*session_.dataModule, s, Clock::current().now());
    } catch (const store::StoreError& e) {
      tell(s.name + QStringLiteral(": ") + e.text());
    }
    setSecondLine(box, name, kWhite);
    x.third->setText(QString::asprintf("PROG: %d CYKL: %d", r.program, r.cycle));
  } else {
    setSecondLine(box, {}, kWhite);
    x.third->setText(kwzlink::StatusText(r.typeText, r.status));
  }
}

void TFrm_monitor::fillNames() {
  for (int b = 1; b <= MonitorSlots::kBoxes; ++b)
    boxes_[static_cast<std::size_t>(b - 1)].name->setText(slots_.at(pageOffset_ + b).name);
}

void TFrm_monitor::lampsOff() {
  for (int b = 1; b <= MonitorSlots::kBoxes; ++b) {
    QLabel* lamp = boxes_[static_cast<std::size_t>(b - 1)].lamp;
    if (!lamp->property("lit").toBool()) continue;
    lamp->setProperty("lit", false);
    lamp->setStyleSheet(lampStyle(false));
  }
}

void TFrm_monitor::lightLamp(int box) {
  if (box == 0) return;
  QLabel* lamp = boxes_[static_cast<std::size_t>(box - 1)].lamp;
  lamp->setProperty("lit", true);
  lamp->setStyleSheet(lampStyle(true));
}

void TFrm_monitor::tell(const QString& text) {
  // The text is tagged with the current controller's id, so complete can clear it once that
  // controller reads without error.
  message_->setText(text);
  message_->setProperty("controller", ControllerLink::instance().Current.id);
}

// ---------------------------------------------------------------- paging

void TFrm_monitor::changePage(int offset) {
  // The offset is clamped and then rounded down to a multiple of kBoxes. An offset of kBoxes + 3
  // starts the page at kBoxes, numbered page 2.
  offset = std::clamp(offset, 0, MonitorSlots::kLastPageOffset);
  pageOffset_ = offset - offset % MonitorSlots::kBoxes;
  pageLabel_->setText(QString::number(pageOffset_ / MonitorSlots::kBoxes + 1));
  fillNames();
  for (int b = 1; b <= MonitorSlots::kBoxes; ++b) drawBox(b);
  // A lit lamp may belong to a box from the previous page, so all lamps go off.
  lampsOff();
  updateArrows();
}

void TFrm_monitor::nextPage() {
  if (pageOffset_ < MonitorSlots::kLastPageOffset) changePage(pageOffset_ + MonitorSlots::kBoxes);
}

void TFrm_monitor::previousPage() {
  if (pageOffset_ > 0) changePage(pageOffset_ - MonitorSlots::kBoxes);
}

void TFrm_monitor::firstPage() { changePage(0); }

void TFrm_monitor::lastPage() { changePage(MonitorSlots::kLastPageOffset); }

void TFrm_monitor::updateArrows() {
  const bool back = pageOffset_ > 0;
  const bool forward = pageOffset_ < MonitorSlots::kLastPageOffset;
  previous_->setEnabled(back);
  previous_->setStyleSheet(arrowStyle(back));
  next_->setEnabled(forward);
  next_->setStyleSheet(arrowStyle(forward));
}

void TFrm_monitor::openDetail(int box) {
  // Boxes outside the page are ignored. showSlot is modal and returns only when the view closes.
  if (box < 1 || box > MonitorSlots::kBoxes) return;
  detail_->showSlot(pageOffset_ + box);
}

// ---------------------------------------------------------------- closing

void TFrm_monitor::requestClose() {
  // Once closing is allowed, any request closes at once. Before that, only the first request
  // switches to the wait cursor and "Czekaj ..." and starts TimerZwisnal.
  if (closingAllowed_) {
    close();
    return;
  }
  if (closeRequested_) return;
  closeRequested_ = true;
  if (!cursorSet_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
  }
  closeLabel_->setText(QStringLiteral("Czekaj ..."));
  closePicture_->setEnabled(false);
  TimerZwisnal->start();
}

void TFrm_monitor::TimerZwisnalTimer() {
  TimerZwisnal->stop();
  // The timer only allows closing. The window closes on the next request or on the next completed
  // read.
  closingAllowed_ = true;
}

void TFrm_monitor::endShowing() {
  // A worker may still be running. complete stores its result but does nothing further once
  // showing_ is false.
  showing_ = false;
  closeRequested_ = false;
  Timer1->stop();
  TimerZwisnal->stop();
  lampsOff();
  if (cursorSet_) {
    QApplication::restoreOverrideCursor();
    cursorSet_ = false;
  }
}

void TFrm_monitor::closeEvent(QCloseEvent* e) {
  // The window's own close goes through the same waiting as the close picture.
  if (!closingAllowed_) {
    e->ignore();
    requestClose();
    return;
  }
  endShowing();
  QDialog::closeEvent(e);
}

void TFrm_monitor::reject() {
  // Reject is guarded the same way; Escape itself reaches requestClose through keyPressEvent.
  if (!closingAllowed_) {
    requestClose();
    return;
  }
  endShowing();
  QDialog::reject();
}

// ---------------------------------------------------------------- events

bool TFrm_monitor::event(QEvent* e) {
  const PostedMessage* posted = PostedMessage::of(e);
  if (!posted) return QDialog::event(e);
  const PostedMessage& m = *posted;
  // The download's progress belongs to the detail view's gauge; the end of
  // every transaction is taken from the worker's terminate notification.
  if (m.message == msg::TransferProgress && detail_->isOpen())
    detail_->downloadProgress(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
  // Every posted message is taken as handled, whether it was forwarded or not.
  return true;
}

bool TFrm_monitor::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::MouseButtonRelease) return QDialog::eventFilter(watched, e);
  if (watched == closePicture_ || watched == closeLabel_) {
    requestClose();
    return true;
  }
  for (int b = 1; b <= MonitorSlots::kBoxes; ++b) {
    if (watched == boxes_[static_cast<std::size_t>(b - 1)].frame) {
      // A click during the start pause is only recorded; pauseBeforeStart opens it afterwards.
      if (inStartPause_)
        clickedInPause_ = b;
      else
        openDetail(b);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TFrm_monitor::keyPressEvent(QKeyEvent* e) {
  // PageDown/Down and PageUp/Up turn pages, Home and End jump to the first and last pages, and
  // Escape asks to close. Other keys go to QDialog.
  switch (e->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Down:
      nextPage();
      break;
    case Qt::Key_PageUp:
    case Qt::Key_Up:
      previousPage();
      break;
    case Qt::Key_Home:
      firstPage();
      break;
    case Qt::Key_End:
      lastPage();
      break;
    case Qt::Key_Escape:
      requestClose();
      break;
    default:
      QDialog::keyPressEvent(e);
      return;
  }
  e->accept();
}

}  // namespace controllers
