/*
 * Reads the recorded processes of one controller, or of a chain of them, through a worker thread,
 * one controller at a time. start() builds the chain and startController() loads each controller
 * into the link's shared Current record before a worker runs the IdentifyAndDownload command. The
 * worker reports back by posted messages: progress moves the gauge and the phase labels, and a
 * completion moves the chain on or ends it through finish(). busy_ guards the whole run, refusing
 * a second start, a reset on showing and any closing until finish() clears it.
 */
#include "controllers/tfrm_procodczyt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/controllerchoice.h"
#include "controllers/reloadprocesstables.h"
#include "link/controllerlink.h"
#include "link/twatekrs.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "store/download/controllerrecord.h"
#include "store/download/downloadcommands.h"
#include "store/download/tableimporter.h"
#include "store/module/datamodule1.h"

namespace controllers {

using kwzlink::ControllerLink;
using kwzlink::ResultCode;

namespace {

// Passed to Clock::pump twice in finish(), once before and once after busy_ is cleared.
constexpr int kFinishPauseMs = 300;
// The longest the destructor waits for a running worker to end after asking it to stop.
constexpr int kWorkerEndWaitMs = 5000;

// The default file chooser. It offers only *.log files from the given directory and gives an empty
// list when the dialog is cancelled; setFileChooser replaces it.
QStringList chooseWithDialog(QWidget* parent, const QString& directory) {
  return QFileDialog::getOpenFileNames(parent, QStringLiteral("Otwórz"), directory,
                                       QStringLiteral("plik rejestracji (*.log)"));
}

}  // namespace

// The importer works over the session's data module, and the dump files go to the start-up
// directory.
void registerDownloads(shell::Session& session) {
  store::DownloadServices services;
  services.importer = std::make_shared<store::TableImporter>(*session.dataModule);
  services.dumpDirectory = session.startupDirectory;
  store::registerDownloadCommands(std::move(services));
}

TFrm_procOdczyt::TFrm_procOdczyt(shell::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), chooseFiles_(chooseWithDialog) {
  setObjectName(QStringLiteral("Frm_procOdczyt"));
  setWindowTitle(QStringLiteral("Odczyt rejestracji"));

  controllerLabel_ = new QLabel(QStringLiteral("Sterownik"), this);
  controllerLabel_->setObjectName(QStringLiteral("L_sterownik"));
  list_ = new QComboBox(this);
  list_->setObjectName(QStringLiteral("ComboBox1"));
  list_->setMinimumWidth(260);
  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("DBText1"));
  name_->setMinimumWidth(260);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);

  start_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Odczyt"), this);
  start_->setObjectName(QStringLiteral("RxSpeedButton1"));
  start_->setIconSize(QSize(32, 32));
  start_->setMinimumHeight(48);
  cancel_ = new QPushButton(QStringLiteral("Anuluj"), this);
  cancel_->setObjectName(QStringLiteral("Bit_Przerwij"));

  gauge_ = new QProgressBar(this);
  gauge_->setObjectName(QStringLiteral("Gauge1"));
  gauge_->setRange(0, kGaugeMaximum);
  gauge_->setValue(0);
  transferLabel_ = new QLabel(QStringLiteral("Transmisja"), this);
  transferLabel_->setObjectName(QStringLiteral("ST_TRANS"));
  storeLabel_ = new QLabel(QStringLiteral("Zapisz"), this);
  storeLabel_->setObjectName(QStringLiteral("ST_ZAPIS"));
  transferLabel_->hide();
  storeLabel_->hide();

  open_ = new QPushButton(QStringLiteral("Otwórz...."), this);
  open_->setObjectName(QStringLiteral("Button1"));
  open_->setToolTip(QStringLiteral("odtworzenie rejestracji z logów transmisji"));
  open_->hide();

  // One layout for every state of the window: a control that is hidden
  // keeps its place, the list and the controller's name share theirs (as do
  // the two phase labels, and "Odczyt" and "Anuluj"), so nothing jumps and
  // the window keeps its size while it reads and from one opening to the next.
  for (QWidget* w : std::initializer_list<QWidget*>{controllerLabel_, list_, name_, transferLabel_, storeLabel_,
                                                    gauge_, start_, cancel_, open_}) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }
  auto* layout = new QGridLayout(this);
  layout->addWidget(controllerLabel_, 0, 0);
  layout->addWidget(list_, 0, 1);
  layout->addWidget(name_, 0, 1);
  layout->addWidget(transferLabel_, 1, 0, 1, 2);
  layout->addWidget(storeLabel_, 1, 0, 1, 2);
  layout->addWidget(gauge_, 2, 0, 1, 2);
  layout->addWidget(open_, 3, 0, Qt::AlignLeft);
  layout->addWidget(start_, 3, 1, Qt::AlignRight);
  layout->addWidget(cancel_, 3, 1, Qt::AlignRight | Qt::AlignBottom);
  layout->setColumnStretch(1, 1);
  // With a fixed size constraint, the window takes the size its layout asks for and cannot be
  // resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(list_, &QComboBox::activated, this, &TFrm_procOdczyt::choose);
  connect(start_, &QPushButton::clicked, this, [this] { start(); });
  connect(cancel_, &QPushButton::clicked, this, &TFrm_procOdczyt::cancel);
  connect(open_, &QPushButton::clicked, this, &TFrm_procOdczyt::importDumpFiles);
  // The window is ready to use on construction; showEvent prepares it again on each later showing.
  prepare();
}

TFrm_procOdczyt::~TFrm_procOdczyt() {
  // The worker posts to this window: it must be gone first.
  if (worker_) {
    // The interrupt is raised first so the worker stops at its next check instead of running the
    // wait out to its deadline.
    ControllerLink::instance().InterruptRequest = true;
    worker_->wait(QDeadlineTimer(kWorkerEndWaitMs));
  }
}

void TFrm_procOdczyt::prepare() {
  abortRequested_ = false;
  cancel_->hide();
  gauge_->hide();
  // The list is always shown with its label (a reading ended before hides it).
  controllerLabel_->show();
  list_->show();
  list_->setEnabled(true);
  name_->hide();

  // ids_ keeps the controllers' ids in the list's order, so list index i (i ≥ 1) maps to ids_[i -
  // 1].
  ids_ = fillControllerChoice(*list_, session_.dataModule);
  // No entry is selected, so the start button stays hidden until choose() runs.
  list_->setCurrentIndex(-1);
  start_->hide();
}

void TFrm_procOdczyt::choose(int index) {
  // Valid indexes run from 0 (every controller) to ids_.size(). With three controllers listed, 3
  // is accepted and 4 is refused.
  if (busy_ || index < 0 || index > ids_.size()) return;
  list_->setCurrentIndex(index);
  start_->show();
}

bool TFrm_procOdczyt::start() {
  const int index = list_->currentIndex();
  if (busy_ || index < 0 || index > ids_.size()) return false;
  transferLabel_->show();
  storeLabel_->hide();
  controllerLabel_->show();
  gauge_->setValue(0);

  // For index 2 the chain is just ids_[1]; for index 0 it is every listed id, in the list's order.
  chain_ = index == kAllControllers ? ids_ : QList<int>{ids_.at(index - 1)};
  chainPos_ = 0;
  abortRequested_ = false;
  if (chain_.isEmpty()) return false;
  if (index != kAllControllers) {
    // A single controller that has left the table is not read.
    if (!session_.dataModule || !store::readControllerRecord(session_.dataModule->database(), chain_.first())) {
      transferLabel_->hide();
      return false;
    }
  }

  cancel_->show();
  list_->setEnabled(false);
  list_->hide();
  name_->show();
  start_->hide();
  gauge_->show();
  // busy_ is set before the first start, so a failing chain still reaches finish(), which clears
  // it.
  busy_ = true;
  // When the first controller cannot be started, startNext() tries the ones after it. finish()
  // runs only when none of them could start.
  if (startController() || startNext()) return true;
  finish();
  return false;
}

bool TFrm_procOdczyt::startController() {
  std::optional<kwzlink::CurrentController> record;
  if (session_.dataModule) record = store::readControllerRecord(session_.dataModule->database(), chain_.at(chainPos_));
  if (!record) {
    Dialogs::current().error(QStringLiteral("Błąd inicjacji parametrów sterownika !"));
    return false;
  }
  ControllerLink& link = ControllerLink::instance();
  // The shared record tells the worker which controller it is working on. It is overwritten for
  // each controller of the chain.
  link.Current = *record;
  name_->setText(record->name);
  transferLabel_->show();
  storeLabel_->hide();
  auto* worker =
      new kwzlink::TWatekRs(true, this, kwzlink::command::IdentifyAndDownload, kwzlink::command::IdentifyAndDownload,
                            record->port, record->address, record->speed, record->protocol);
  worker_ = worker;
  // worker_ is a QPointer, so it reads as null once the worker object has been destroyed.
  worker->start(QThread::LowestPriority);
  return true;
}

bool TFrm_procOdczyt::startNext() {
  // Each controller whose record cannot be read shows its error and is skipped. With a chain of
  // three, where the second fails, the third is started. A cancel stops the loop.
  while (!abortRequested_ && chainPos_ + 1 < chain_.size()) {
    ++chainPos_;
    gauge_->setValue(0);
    if (startController()) return true;
  }
  return false;
}

void TFrm_procOdczyt::cancel() {
  ControllerLink::instance().InterruptRequest = true;
  abortRequested_ = true;
  // The button is hidden so the interrupt is not raised twice. abortRequested_ is reset by the
  // next start() or prepare().
  cancel_->hide();
}

bool TFrm_procOdczyt::event(QEvent* e) {
  const PostedMessage* posted = PostedMessage::of(e);
  // Every posted message is consumed here, including those matching neither branch.
  if (!posted) return QDialog::event(e);
  const PostedMessage& m = *posted;
  if (m.message == msg::TransferProgress) {
    progress(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
  } else if (m.message == msg::Completion && m.wParam == kwzlink::command::IdentifyAndDownload && busy_) {
    completed(static_cast<ResultCode>(m.lParam));
  }
  return true;
}

void TFrm_procOdczyt::progress(int value, int stage) {
  // The first message with a nonzero stage switches the label from "Transmisja" to "Zapisz"; later
  // ones leave it as it is.
  if (stage != 0 && !transferLabel_->isHidden()) {
    transferLabel_->hide();
    storeLabel_->show();
  }
  // Values outside 0..kGaugeMaximum are dropped. repaint() draws the gauge at once instead of
  // waiting for the event loop.
  if (value >= 0 && value <= gauge_->maximum()) {
    gauge_->setValue(value);
    gauge_->repaint();
  }
}

void TFrm_procOdczyt::completed(ResultCode result) {
  transferLabel_->hide();
  storeLabel_->hide();
  // Only positive result codes are told to the user; zero and negative codes pass silently.
  if (result > 0) Dialogs::current().information(kwzlink::ResultText(result));
  if (startNext()) return;
  finish();
}

void TFrm_procOdczyt::finish() {
  Clock::current().pump(kFinishPauseMs);
  controllerLabel_->hide();
  gauge_->setValue(0);
  busy_ = false;
  Clock::current().pump(kFinishPauseMs);
  emit readingFinished();
  // busy_ is already false, so closeEvent accepts this close and reloads the process tables.
  close();
}

void TFrm_procOdczyt::showEvent(QShowEvent* e) {
  // A showing during a run leaves the chain's controls as they are.
  if (!busy_) prepare();
  QDialog::showEvent(e);
}

void TFrm_procOdczyt::closeEvent(QCloseEvent* e) {
  if (!canClose()) {
    e->ignore();
    return;
  }
  // The process tables are reloaded on every accepted close, so they reflect whatever the
  // downloads stored.
  reloadProcessTables(session_.dataModule);
  QDialog::closeEvent(e);
}

void TFrm_procOdczyt::reject() {
  // Escape goes through the same refusal as the window's close button.
  if (canClose()) QDialog::reject();
}

void TFrm_procOdczyt::functionKey(int key) {
  if (key == Qt::Key_F10 && shell::permissions::isAdministrator(session_.level)) open_->show();
}

void TFrm_procOdczyt::keyPressEvent(QKeyEvent* e) {
  // F10 is consumed here for every user. functionKey() shows the button only to administrators.
  if (e->key() == Qt::Key_F10) {
    functionKey(e->key());
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace controllers
