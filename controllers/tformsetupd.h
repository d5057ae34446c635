#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

#include "link/currentcontroller.h"
#include "link/maintenance.h"
#include "store/setup/setupfunctions.h"
#include "store/setup/setuprecord.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace kwzlink {
class TWatekRs;
}
namespace shell {
struct Session;
}
namespace store {
class Dataset;
}

namespace controllers {

class TForm_Proces_Infd;
class TForm_Setup_Porownanie;

// "Setup": the setup of one controller as the PC keeps it (one record of the
// setup table per controller), edited function by function, read from the
// controller, sent to it and compared with it.
//
// Controls: ComboBox_Sterownik (the controllers in the table's order) with
// Label_Sterownik, Label_Typ and Label_TypSterownika, PageControl1 with the
// grid page TabSheet_Setup (StringGrid1: "F - nn", the function's name, its
// value) and the page TabSheet_Nieznane ("Nieznane urządzenie"), the
// buttons Bit_Popraw, Bit_Czytaj, Bit_Wyslij, Bit_Porownaj, Bit_Pomoc and
// Bit_Zamknij, the dates DBText_Modyfikacja and DBText_DataWysl, and the
// busy indicator Animate1. While a transaction runs a progress window says
// what is being done, and its "Anuluj" stops it.
//
// The record in hand is the setup table's current record: browsing, or in
// edit state with changes not yet saved (after an edit or a read) until a
// send posts it or a question about it is answered.
class TFormSetupD final : public QDialog {
  Q_OBJECT
 public:
  enum class Operation { None = 0, Read = 1, Send = 2, Compare = 3 };
  // Shows a value's edit dialog; the value to store, nothing when cancelled.
  using ValueEditor = std::function<std::optional<int>(const store::SetupFunction&, int value, QWidget* parent)>;
  // Shows the filled comparison window (modally, unless a test says otherwise).
  using ComparisonShower = std::function<void(TForm_Setup_Porownanie&)>;

  explicit TFormSetupD(shell::Session& session, QWidget* parent = nullptr);
  ~TFormSetupD() override;

  // What opening the window does: the controller list filled, the
  // controller of CurrentController chosen and taken over.
  void prepare();
  // The controller list's entry chosen by the user; false when it could not
  // be taken over (its record, or the question about unsaved changes).
  bool changeController(int index);

  // "&Popraw" (and a double click): the value dialog for the function of a
  // grid row. False when there is nothing to edit or it was cancelled.
  bool editFunction(int row);
  // "Czytaj", "&Wyślij", "Po&równaj": false when no transaction started.
  bool read();
  bool send();
  bool compare();
  // Message 1124 for this window's transaction.
  void completed(kwzlink::ResultCode result);
  // The window's close button and Esc: asks about unsaved changes (Yes /
  // No / Cancel); refused while busy.
  bool mayClose();

  bool busy() const { return operation_ != Operation::None; }
  Operation operation() const { return operation_; }
  bool unsaved() const;
  int controllerId() const { return current_.id; }
  const store::SetupFunctionSet& functionSet() const { return set_; }
  QTableWidget* grid() const { return grid_; }
  QComboBox* controllers() const { return controllers_; }
  QStackedWidget* pages() const { return pages_; }
  QLabel* typeLabel() const { return typeName_; }
  TForm_Setup_Porownanie& comparison() const { return *comparison_; }
  TForm_Proces_Infd* progressWindow() const;
  kwzlink::SetupTransfer& transfer() { return transfer_; }

  void setValueEditor(ValueEditor editor) { editValue_ = std::move(editor); }
  void setComparisonShower(ComparisonShower shower) { showComparison_ = std::move(shower); }

 protected:
  bool event(QEvent* e) override;

 public slots:
  void reject() override;

 private:
  void buildGrid();
  void fillValues();
  void showDates();
  void setBusy(Operation operation);
  void closeProgress();
  bool startCommand(Operation operation, int command);
  void workerEnded();
  void readDone();
  void sendDone();
  void compareDone();
  // Saves (Yes) or drops (No) the changes in hand after `question`; Cancel
  // (offered when `withCancel`) keeps them and gives false.
  bool settleChanges(bool withCancel);
  QString recordOwnerName();
  void loadPlacement();
  void savePlacement();
  QString placementFile() const;

  shell::Session& session_;
  store::Dataset& setup_;
  store::SetupFunctions functions_;
  store::SetupFunctionSet set_;
  kwzlink::CurrentController current_;
  int typeIndex_ = -1;
  Operation operation_ = Operation::None;
  kwzlink::SetupTransfer transfer_;
  QPointer<kwzlink::TWatekRs> worker_;
  QPointer<TForm_Proces_Infd> progress_;
  ValueEditor editValue_;
  ComparisonShower showComparison_;

  QComboBox* controllers_;
  QLabel *controllerLabel_, *typeLabel_, *typeName_, *modifiedLabel_, *modified_, *sentLabel_, *sent_;
  QStackedWidget* pages_;
  QTableWidget* grid_;
  QLabel* unknown_;
  QPushButton *edit_, *read_, *send_, *compare_, *help_, *close_;
  QProgressBar* animation_;
  TForm_Setup_Porownanie* comparison_;
};

}  // namespace controllers
