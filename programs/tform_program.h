#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "store/module/programstore.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace store {
class TDataModule1;
}

namespace programs {

// "Program": one technological program of the chosen controller type, its
// name and up to 20 steps. The caller puts the program table on the
// program (or appends a new one) and shows the window modally; the window
// posts or cancels the program record and writes the steps when it closes.
//
// Controls: DBEdit1 (the name, bound to Nazwa_programu), StringGrid1 (the
// steps, read-only: every change goes through an in-place editor),
// co_nazwy_cykli (step name), ie (hours), ie_min (minutes), fe_tk (chamber),
// fe_tb (core), fe_wi (humidity), Bit_Zamknij ("&Zamknij").
class TForm_Program : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kRows = 20;
  enum Column { StepNumber = 0, StepName, Hours, Minutes, Chamber, Core, Humidity, ColumnCount };

  explicit TForm_Program(store::TDataModule1& dm, QWidget* parent = nullptr);

  // What every showing does: the name box takes the focus, the step-name
  // choice follows the current type, the steps of the program are loaded.
  void prepare();

  // The grid, rows 1-20 and columns 0-6 as the user sees them.
  QString cellText(int row, int column) const;
  QString headerText(int column) const;
  void setCursor(int row, int column);
  int cursorRow() const;
  int cursorColumn() const;

  // Opens the in-place editor of the cursor's column (nothing on the step
  // number column); it opens with the cell's value.
  void openEditor();
  QWidget* openedEditor() const { return editor_; }
  // Takes the open editor's value back into the cell: a number out of range
  // or an empty one is refused with its message and the editor stays open
  // (false). True when nothing was open or the value was taken.
  bool leaveEditor();
  // Chooses item `index` of the open step-name list (0 = "< brak >").
  void chooseStepName(int index);
  QStringList stepNames() const { return choice_; }

  bool stepsChanged() const { return stepsChanged_; }

  // Closing with the close button or the window's frame: asks whether to
  // save when something changed. True when the window closed.
  bool requestClose();

  // The steps the grid holds as they would be stored (by step number).
  store::ProgramSteps gridSteps() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildGrid();
  void rebuildChoice(const QString& typeText);
  void loadSteps();
  void setCell(int row, int column, const QString& text);
  void placeEditor(QWidget* editor);
  void hideEditor();
  bool editingRecord() const;
  // The name box's text into the program record (which goes into edit).
  void nameEdited(const QString& text);
  bool saveAndClose();
  void discardAndClose();
  void finish();

  store::TDataModule1& dm_;
  store::ProgramStore programs_;
  QLineEdit* name_;
  QTableWidget* grid_;
  QComboBox* stepName_;
  QLineEdit* hours_;
  QLineEdit* minutes_;
  QLineEdit* chamber_;
  QLineEdit* core_;
  QLineEdit* humidity_;
  QPushButton* close_;

  QWidget* editor_ = nullptr;  // the in-place editor open now
  int editorRow_ = 0;
  int editorColumn_ = 0;
  bool refusing_ = false;  // a refusal's message is up: the editor's focus loss is not a new leave
  QString choiceType_;     // the type text the step-name choice was built for
  bool choiceBuilt_ = false;
  QStringList choice_;
  bool stepsChanged_ = false;
  bool closing_ = false;
};

}  // namespace programs
