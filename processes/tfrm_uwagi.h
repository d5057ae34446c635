#pragma once

#include <QDialog>

class QLabel;
class QTextEdit;

namespace store {
class Dataset;
}

namespace processes {

// "Uwagi do procesu": the notes of the process table's current process,
// written in a rich-text editor and saved with the process.
class TFrm_Uwagi final : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_Uwagi(store::Dataset& processes, QWidget* parent = nullptr);

  // What every showing does: the current process goes into edit state and
  // its heading and notes are shown. False (and nothing to edit) without a
  // current process.
  bool prepare();
  // "Zapisz": the notes are posted with the process.
  bool save();
  // "Anuluj" and any other closing: the edit is given up.
  void cancelEdit();

  QTextEdit* editor() const { return editor_; }
  QString controllerText() const;
  QString processText() const;
  QString startText() const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  store::Dataset& t_;
  QLabel* controller_;
  QLabel* process_;
  QLabel* start_;
  QTextEdit* editor_;
};

}  // namespace processes
