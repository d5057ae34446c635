#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "store/registration/dumpselection.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimeEdit;

namespace shell {
struct Session;
}

namespace controllers {

// "Weryfikacja rejestracji": the registrations kept in the dump files of the
// start-up directory are imported again over a chosen time range, each file
// checked against every process already stored, so that what a damaged or
// restored database lost comes back and nothing stored is stored twice.
//
// Controls: PageControl1 with the pages TabSheet1 (the choice: L_zakres,
// L_od with DateOd and TimeOd, L_do with DateDo and TimeDo, L_sterownik with
// CB_Sterownik, Bit_Wykonaj) and TabSheet2 (L_weryfikacja, ProgressBar1,
// L_plik, the file under way, and M_podsumowanie, what the run added and
// which files it refused), and Bit_Zamknij below both.
class TForm_Weryfikuj : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kAllControllers = 0;  // the list's index of "< Wszystkie >"
  static constexpr int kFilePauseMs = 10;    // between two files, the window kept alive

  // What a run did, for the line of the second page.
  struct Outcome {
    int files = 0;        // chosen by the range
    int verified = 0;     // imported whole
    int processes = 0;    // new process rows
    int samples = 0;      // new sample rows
    QStringList refused;  // "file: why", in the order of the run
    QString stoppedAt;    // the file the store refused; empty when the run went through
    int left = 0;         // files not gone through, that one included
  };

  explicit TForm_Weryfikuj(shell::Session& session, QWidget* parent = nullptr);

  // What opening the window does: the first page, the range from today
  // 00:00 to tomorrow 00:00, every controller chosen.
  void prepare();
  // The range and controller the controls give.
  registration::DumpSelection selection() const;
  // The names of the dump files that selection takes from the start-up
  // directory, at most kVerificationFileLimit.
  QStringList collect() const;
  // "Wykonaj": asks, collects and goes through the files (or warns of too
  // many). True when a run took place.
  bool execute();
  // Goes through `files` (names in the start-up directory) in order.
  void verify(const QStringList& files);

  bool busy() const { return busy_; }
  // Closing is refused while the files are gone through.
  bool canClose() const { return !busy_; }
  const Outcome& outcome() const { return outcome_; }
  // The controllers listed, by their Id_numer, after "< Wszystkie >".
  const QList<int>& listedControllers() const { return ids_; }

 signals:
  // Before the file at `index` (from 0) of `count` is imported, once the bar
  // has moved to it.
  void fileStarting(int index, int count);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  enum class FileResult { Verified, Refused, StoreRefused };

  FileResult verifyFile(const QString& name);
  QString directory() const;
  QString summaryText() const;

  shell::Session& session_;
  QStackedWidget* pages_;
  QDateEdit* fromDate_;
  QTimeEdit* fromTime_;
  QDateEdit* toDate_;
  QTimeEdit* toTime_;
  QComboBox* list_;
  QPushButton* execute_;
  QProgressBar* bar_;
  QLabel* current_;
  QPlainTextEdit* summary_;
  QPushButton* close_;

  QList<int> ids_;
  bool busy_ = false;
  Outcome outcome_;
};

}  // namespace controllers
