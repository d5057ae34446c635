#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "link/resultcode.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kwzlink {
class TWatekRs;
}
namespace shell {
struct Session;
}

namespace controllers {

// The download commands of the worker thread (identification with a
// download, and the downloads of the monitor) over the session's data
// module, with the dump files kept in the start-up directory.
void registerDownloads(shell::Session& session);

// "Odczyt rejestracji": fetches the recorded processes of one controller, or
// of every controller in the table's order, one download at a time; for
// administrators it also imports dump files kept by earlier downloads.
//
// Controls: ComboBox1 (the choice; "< Wszystkie >" first), DBText1 (the
// name of the controller being read, shown instead of the list while
// reading), RxSpeedButton1 (start), Bit_Przerwij ("Anuluj"), Gauge1, the
// phase labels ST_TRANS ("Transmisja") and ST_ZAPIS ("Zapisz"), L_sterownik
// ("Sterownik") and the hidden Button1 ("Otwórz....", shown by F10 to
// administrators).
class TFrm_procOdczyt : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kAllControllers = 0;  // the list's index of "< Wszystkie >"
  static constexpr int kGaugeMaximum = 100;
  static constexpr int kImportEvent = 5001;

  // Gives the dump files chosen (full paths); empty when cancelled.
  using FileChooser = std::function<QStringList(QWidget* parent, const QString& directory)>;

  explicit TFrm_procOdczyt(shell::Session& session, QWidget* parent = nullptr);
  ~TFrm_procOdczyt() override;

  // What showing the window does: the list filled from the controller
  // table, the controls of the idle window.
  void prepare();
  // Chooses the list's entry (0: every controller); the start button shows.
  void choose(int index);
  // The start button: true when a download was started.
  bool start();
  // "Anuluj": the download under way stops at its next check, no other
  // controller is read after it.
  void cancel();
  bool busy() const { return busy_; }
  // Closing is refused while reading.
  bool canClose() const { return !busy_; }

  // "Otwórz....": dump files chosen through the file chooser imported for
  // the controllers their names give (administrators only), oldest first.
  // A file the store refused stops the run: it and the files after it are
  // left for a retry, and the store's error is told.
  void importDumpFiles();
  void setFileChooser(FileChooser chooser) { chooseFiles_ = std::move(chooser); }
  // The Otwórz button for a key pressed by the logged user (F10 shows it to
  // administrators).
  void functionKey(int key);

  // The controllers listed, by their Id_numer, in the list's order after
  // "< Wszystkie >".
  const QList<int>& listedControllers() const { return ids_; }

 signals:
  // After a chain of downloads has ended (the window is closing).
  void readingFinished();

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void reject() override;

 private:
  struct ImportResult {
    bool imported = false;
    QString text;               // for the file alone; the summary line otherwise
    bool storeRefused = false;  // the store failed: nothing of the file went in
  };

  void progress(int value, int stage);
  void completed(kwzlink::ResultCode result);
  // Loads the chain's controller into CurrentController and starts command
  // 120 for it; false (the failure told) when its record cannot be read.
  bool startController();
  // Moves the chain on to the next controller that could be started.
  bool startNext();
  void finish();
  ImportResult importFile(const QString& path);

  shell::Session& session_;
  QComboBox* list_;
  QLabel* name_;
  QPushButton* start_;
  QPushButton* cancel_;
  QProgressBar* gauge_;
  QLabel* transferLabel_;
  QLabel* storeLabel_;
  QLabel* controllerLabel_;
  QPushButton* open_;

  QList<int> ids_;
  QList<int> chain_;  // the controllers of the run, in order
  int chainPos_ = 0;
  bool busy_ = false;
  bool abortRequested_ = false;
  QPointer<kwzlink::TWatekRs> worker_;
  FileChooser chooseFiles_;
};

}  // namespace controllers
