/*
 * Runs a verification of stored registrations. The first page picks a time range and a controller.
 * execute() confirms with the user, collects the matching dump file names from the start-up
 * directory and hands them to verify(). verify() switches to the second page and imports each file
 * in turn through verifyFile. busy_ covers the whole run: while it is set, a second start, closing
 * and Escape are all refused. Each file adds to outcome_, which summaryText turns into the text
 * shown on the second page. A store error stops the run at that file, and the process tables are
 * reloaded in either case.
 */
#include "controllers/tform_weryfikuj.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/clock.h"
#include "common/dialogs.h"
#include "controllers/controllerchoice.h"
#include "controllers/reloadprocesstables.h"
#include "shell/session.h"
#include "store/download/controllerrecord.h"
#include "store/download/pendingdumps.h"
#include "store/engine/storeerror.h"
#include "store/import/importcount.h"
#include "store/import/registrationimport.h"
#include "store/module/datamodule1.h"
#include "store/registration/dumpfile.h"

namespace controllers {

namespace {

// No registration can be older: the controllers record the year as an
// offset from 2000.
const QDate kEarliestDate(2000, 1, 1);

QLabel* label(const QString& text, const char* name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// The calendar cannot go back before kEarliestDate.
QDateEdit* dateEdit(const char* name, QWidget* parent) {
  auto* e = new QDateEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  e->setCalendarPopup(true);
  e->setMinimumDate(kEarliestDate);
  // The style fits the date to its arrow with no room to spare.
  e->setMinimumWidth(e->sizeHint().width() + 16);
  return e;
}

QTimeEdit* timeEdit(const char* name, QWidget* parent) {
  auto* e = new QTimeEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setDisplayFormat(QStringLiteral("HH:mm"));
  return e;
}

// Gives the start of the chosen date plus the time's milliseconds since midnight. For example,
// 06:30 adds 23,400,000 ms.
DateTime joined(const QDateEdit& date, const QTimeEdit& time) {
  return DateTime::fromQDate(date.date()).addMs(time.time().msecsSinceStartOfDay());
}

// Why a file that did not go in whole was refused, by its import's result.
QString refusal(int result) {
  // Only these two results have their own wording. Any other result is shown by its number.
  if (result == registration::kImportBadDumpFile) return QStringLiteral("Niewłaściwy format pliku strumienia");
  if (result == registration::kImportProcessNotCreated)
    return QStringLiteral("nie można było zapisać procesu; procesy zapisane z pliku przed nim zostały.");
  return QStringLiteral("wynik importu %1.").arg(result);
}

}  // namespace

TForm_Weryfikuj::TForm_Weryfikuj(shell::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("Form_Weryfikuj"));
  setWindowTitle(QStringLiteral("Weryfikacja rejestracji"));

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));

  auto* choice = new QWidget(pages_);
  choice->setObjectName(QStringLiteral("TabSheet1"));
  QLabel* heading = label(QStringLiteral("Wybierz zakres do weryfikacji:"), "L_zakres", choice);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  fromDate_ = dateEdit("DateOd", choice);
  fromTime_ = timeEdit("TimeOd", choice);
  toDate_ = dateEdit("DateDo", choice);
  toTime_ = timeEdit("TimeDo", choice);
  list_ = new QComboBox(choice);
  list_->setObjectName(QStringLiteral("CB_Sterownik"));
  list_->setMinimumWidth(260);
  execute_ = new QPushButton(QStringLiteral("Wykonaj"), choice);
  execute_->setObjectName(QStringLiteral("Bit_Wykonaj"));
  auto* grid = new QGridLayout(choice);
  grid->addWidget(heading, 0, 0, 1, 3);
  grid->addWidget(label(QStringLiteral("Zakres od"), "L_od", choice), 1, 0);
  grid->addWidget(fromDate_, 1, 1);
  grid->addWidget(fromTime_, 1, 2);
  grid->addWidget(label(QStringLiteral("Zakres do"), "L_do", choice), 2, 0);
  grid->addWidget(toDate_, 2, 1);
  grid->addWidget(toTime_, 2, 2);
  grid->addWidget(label(QStringLiteral("Sterownik"), "L_sterownik", choice), 3, 0);
  grid->addWidget(list_, 3, 1, 1, 3);
  grid->addWidget(execute_, 4, 1, 1, 3, Qt::AlignRight);
  grid->setRowStretch(5, 1);
  grid->setColumnStretch(3, 1);
  pages_->addWidget(choice);

  auto* run = new QWidget(pages_);
  run->setObjectName(QStringLiteral("TabSheet2"));
  QLabel* running = label(QStringLiteral("Weryfikacja rejestracji"), "L_weryfikacja", run);
  running->setFont(bold);
  bar_ = new QProgressBar(run);
  bar_->setObjectName(QStringLiteral("ProgressBar1"));
  // A 0..0 range shows the busy look until verify sets the number of files.
  bar_->setRange(0, 0);
  bar_->setValue(0);
  current_ = label(QString(), "L_plik", run);
  summary_ = new QPlainTextEdit(run);
  summary_->setObjectName(QStringLiteral("M_podsumowanie"));
  summary_->setReadOnly(true);
  summary_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  auto* column = new QVBoxLayout(run);
  column->addWidget(running);
  column->addWidget(bar_);
  column->addWidget(current_);
  column->addWidget(summary_, 1);
  pages_->addWidget(run);

  close_ = new QPushButton(QStringLiteral("Zamknij"), this);
  close_->setObjectName(QStringLiteral("Bit_Zamknij"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);
  resize(460, 300);

  // The result of execute() is not used here; the dialogs it shows already tell the user.
  connect(execute_, &QPushButton::clicked, this, [this] { execute(); });
  connect(close_, &QPushButton::clicked, this, &TForm_Weryfikuj::close);
  // The window starts in the same state that prepare() gives it on each opening.
  prepare();
}

void TForm_Weryfikuj::prepare() {
  const QDate today = Clock::current().now().qdate();
  fromDate_->setDate(today);
  fromTime_->setTime(QTime(0, 0));
  // The default range spans exactly one day, from midnight to the next midnight.
  toDate_->setDate(today.addDays(1));
  toTime_->setTime(QTime(0, 0));
  // ids_ holds one Id_numer per listed controller, in list order. Because the first list entry is
  // the all-controllers choice, list index i maps to ids_[i - 1].
  ids_ = fillControllerChoice(*list_, session_.dataModule);
  list_->setCurrentIndex(kAllControllers);
  bar_->setRange(0, 0);
  bar_->setValue(0);
  current_->clear();
  summary_->clear();
  close_->setEnabled(true);
  pages_->setCurrentIndex(0);
}

registration::DumpSelection TForm_Weryfikuj::selection() const {
  registration::DumpSelection s;
  s.from = joined(*fromDate_, *fromTime_);
  s.to = joined(*toDate_, *toTime_);
  const int index = list_->currentIndex();
  // Index 0 leaves the controller unset, which means every controller; for example, index 3 picks
  // ids_.at(2). An index past the end of ids_ also leaves it unset.
  if (index > kAllControllers && index <= ids_.size()) s.controller = ids_.at(index - 1);
  return s;
}

QString TForm_Weryfikuj::directory() const {
  // An empty start-up directory falls back to the process's current directory.
  return session_.startupDirectory.isEmpty() ? QDir::currentPath() : session_.startupDirectory;
}

QStringList TForm_Weryfikuj::collect() const {
  return registration::selectDumpFiles(registration::dumpFilesIn(directory()), selection());
}

bool TForm_Weryfikuj::execute() {
  // Refused while a run is under way or when there is no data module, before any question is
  // asked.
  if (busy_ || !session_.dataModule) return false;
  if (!Dialogs::current().askYesNoDefaultNo(QStringLiteral("Wykonać weryfikację danych?"),
                                            QStringLiteral("Potwierdzenie")))
    return false;
  const QStringList files = collect();
  // A count equal to the limit is refused as well as one above it.
  if (files.size() >= registration::kVerificationFileLimit) {
    Dialogs::current().warning(
        QStringLiteral("Uwaga - zbyt duża liczba logów ! Zminiejsz zakres czasu i spróbuj ponownie !"),
        QStringLiteral("Ostrzeżenie"));
    return false;
  }
  verify(files);
  return true;
}

void TForm_Weryfikuj::verify(const QStringList& files) {
  // Checked again because verify is public and can be reached without execute.
  if (busy_ || !session_.dataModule) return;
  busy_ = true;
  close_->setEnabled(false);
  pages_->setCurrentIndex(1);
  summary_->clear();
  // Each run starts from an empty outcome, so nothing from an earlier run is counted twice.
  outcome_ = {};
  outcome_.files = static_cast<int>(files.size());
  // With 3 files the bar shows 1, 2 and then 3 of 3 as each file starts. With no files the range
  // is 0..0, which gives the busy look, and the loop does not run.
  bar_->setRange(0, outcome_.files);
  bar_->setValue(0);

  QString storeError;
  for (int i = 0; i < files.size(); ++i) {
    bar_->setValue(i + 1);
    current_->setText(QStringLiteral("Plik %1 z %2: %3").arg(i + 1).arg(outcome_.files).arg(files.at(i)));
    emit fileStarting(i, outcome_.files);
    // Pauses kFilePauseMs before each import, so the label and bar just updated can be seen while
    // the window is kept alive.
    Clock::current().pump(kFilePauseMs);
    try {
      // A file that is refused for another reason is recorded by verifyFile and does not stop the
      // run.
      if (verifyFile(files.at(i)) == FileResult::Verified) ++outcome_.verified;
    } catch (const store::StoreError& e) {
      // Nothing of this file went in. The files after it wait too: their
      // newer samples stored first would keep this one's older samples out
      // for good when the range is verified again.
      storeError = e.text();
      outcome_.stoppedAt = files.at(i);
      // left counts the stopping file too. Stopping at index 2 of 5 files leaves 3.
      outcome_.left = static_cast<int>(files.size()) - i;
      break;
    }
  }
  // Reloaded after every run, including one that stopped, because the files before the stop may
  // have added processes.
  reloadProcessTables(session_.dataModule);
  current_->clear();
  summary_->setPlainText(summaryText());

  // An empty stoppedAt means the loop reached the end. Files refused on the way are listed only in
  // the summary.
  if (outcome_.stoppedAt.isEmpty()) {
    Dialogs::current().information(QStringLiteral("Weryfikacja rejestracji została zakończona !"));
  } else {
    Dialogs::current().error(QStringLiteral("Baza danych odmówiła zapisu: %1. Z pliku %2 nic nie dopisano. "
                                            "Weryfikację przerwano; ten plik i następne (razem %3) zostają do "
                                            "ponownej weryfikacji.")
                                 .arg(storeError, outcome_.stoppedAt)
                                 .arg(outcome_.left));
  }
  bar_->setValue(0);
  // The busy state ends only after the closing dialog has been shown, so the window cannot be
  // closed while that message is up.
  busy_ = false;
  close_->setEnabled(true);
}

TForm_Weryfikuj::FileResult TForm_Weryfikuj::verifyFile(const QString& name) {
  // The selection gives bare names, which are joined here to the start-up directory.
  const QString path = QDir(directory()).filePath(name);
  // The selection took only names with a controller number.
  const int id = registration::controllerOfDumpFile(name).value_or(-1);
  store::TDataModule1& module = *session_.dataModule;
  const auto record = store::readControllerRecord(module.database(), id);
  if (!record) {
    // Its type is what the records are decoded by, and processes under a
    // controller that is gone would be listed under no name.
    outcome_.refused.append(QStringLiteral("%1: nie ma sterownika o numerze %2.").arg(name).arg(id));
    return FileResult::Refused;
  }
  registration::ImportContext ctx;
  ctx.controller = id;
  ctx.typeText = record->typeText;
  // A dump whose import by its download did not go in was read with the
  // type its mark keeps.
  const bool pending = QFileInfo::exists(store::pendingMarkOf(path));
  // A pending mark means the file's import during its download did not go through.
  if (pending) {
    for (const store::PendingDump& dump : store::pendingDumps(directory(), id)) {
      // The type from the mark is used only when the mark names this same file and its type is not
      // empty. Otherwise the controller record's type stays.
      if (QFileInfo(dump.file) == QFileInfo(path) && !dump.typeText.isEmpty()) ctx.typeText = dump.typeText;
    }
  }

  store::ImportCount count;
  // MatchByStoredProcesses checks the file against the processes already stored, so records that
  // are already in are not written again.
  const int result = store::ImportDumpFile(module, nullptr, path, registration::DuplicateRule::MatchByStoredProcesses,
                                           ctx, store::countingInto(count));
  // The counts are added even for a refused file, because a file can be refused partway after some
  // processes were already written, as the kImportProcessNotCreated text says.
  outcome_.processes += count.processes;
  outcome_.samples += count.samples;
  if (result == registration::kImportOk) {
    // Its records are all in now. Left marked, it would be imported once
    // more by the next download, by the newest-process rule that can miss a
    // long process stored from an earlier start, and kept from the 60-day
    // clearing for good.
    if (pending) store::unmarkPending(path);
    return FileResult::Verified;
  }
  // Each refused file is added as "name: reason", in the order of the run.
  outcome_.refused.append(QStringLiteral("%1: %2").arg(name, refusal(result)));
  return FileResult::Refused;
}

QString TForm_Weryfikuj::summaryText() const {
  QStringList lines;
  lines.append(QStringLiteral("Plików w zakresie: %1, zweryfikowanych: %2, odrzuconych: %3.")
                   .arg(outcome_.files)
                   .arg(outcome_.verified)
                   .arg(outcome_.refused.size()));
  // The second line counts what was added across all files, refused ones included.
  lines.append(QStringLiteral("Dopisano procesów: %1, próbek: %2.").arg(outcome_.processes).arg(outcome_.samples));
  if (!outcome_.stoppedAt.isEmpty())
    lines.append(QStringLiteral("Przerwano na pliku %1; do ponownej weryfikacji zostaje plików: %2.")
                     .arg(outcome_.stoppedAt)
                     .arg(outcome_.left));
  if (!outcome_.refused.isEmpty()) {
    lines.append(QStringLiteral("Odrzucone pliki:"));
    // Each refused file goes on its own line under the heading.
    lines.append(outcome_.refused);
  }
  return lines.join(QLatin1Char('\n'));
}

void TForm_Weryfikuj::closeEvent(QCloseEvent* e) {
  // Refusing the close event keeps the window open while a run is in progress.
  if (!canClose()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void TForm_Weryfikuj::reject() {
  // Escape goes through the same refusal as the window's close button.
  if (canClose()) QDialog::reject();
}

}  // namespace controllers
