#pragma once

#include <QDialog>
#include <QStringList>

#include "store/tableutil/checktables.h"

class QLabel;
class QProgressBar;

namespace controllers {

// "Przebudowa bazy": the check of every table of the station database but
// the users', with a damaged table rebuilt. It runs by itself once shown
// and closes itself at the end: nothing waits for a click, so it serves a
// station started unattended after a power cut as well.
class TFrmTUTIL final : public QDialog {
  Q_OBJECT
 public:
  TFrmTUTIL(QString dataDirectory, QStringList leaveOut, QWidget* parent = nullptr);

  // The whole check with its pauses (through Clock); the window closes at
  // its end when it is shown.
  void run();
  bool running() const { return running_; }
  // Kept up at the end (pictures of the window); it closes itself otherwise.
  void setClosesItself(bool closes) { closesItself_ = closes; }
  const store::tableutil::CheckReport& report() const { return report_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void pause(int ms);

  QString directory_;
  QStringList leaveOut_;
  QProgressBar* overall_;
  QProgressBar* task_;
  QLabel* message_;
  QLabel* status_;
  bool started_ = false;
  bool running_ = false;
  bool ran_ = false;
  bool closesItself_ = true;
  store::tableutil::CheckReport report_;
};

// Checks the tables of the database in `dataDirectory` but `leaveOut`,
// showing the window modally.
store::tableutil::CheckReport CheckTables(const QString& dataDirectory, const QStringList& leaveOut, QWidget* owner);

}  // namespace controllers
