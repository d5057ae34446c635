#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "processes/printer.h"
#include "reports/namelist.h"

class QCheckBox;
class QPrinter;
class QPrintPreviewDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableView;
class QAbstractItemModel;

namespace store {
class Dataset;
class TDataModule1;
}  // namespace store

namespace processes {

class EditableNamesModel;

// "Lista nazw procesów": the names behind the processes (by product ID, by
// program number), the seven additional registers and their names. The
// page is chosen before the window is shown; its tabs are hidden.
class TFrm_procopis final : public QDialog {
  Q_OBJECT
 public:
  enum Page { ByProductId = 0, ByProgramNumber = 1, Registers = 2, RegisterNames = 3 };

  explicit TFrm_procopis(store::TDataModule1& dm, QWidget* parent = nullptr);
  ~TFrm_procopis() override;

  // Shows the page and fills the status bar of a names page from its table.
  void showPage(int page);
  int currentPage() const;

  // The two status panels of a names page ("Pozycja: ", "Ilość: ").
  QStringList statusTexts(int page) const;

  // "sortuj po nazwach": false when the order was left as it was (the
  // record being typed was neither saved nor given up).
  bool setSortByName(bool byName);

  // The additional registers list and the register the grid shows (0..6).
  QStringList registerEntries() const;
  void chooseRegister(int index);
  store::Dataset& registerTable() const;

  // The register names page.
  void openRegisterNames();
  void saveRegisterNames();  // "Zapisz"
  void backToRegisters();    // "Powrót"
  bool registerNamesUnsaved() const;

  // The closing questions; false keeps the window open.
  bool confirmClose();

  // The products page shows the external product base (read-only).
  bool showsExternalBase() const { return external_; }

  store::Dataset& namesByProductId() const;
  store::Dataset& namesByProgram() const;

  // The name list of the page shown: its rows as the page shows them.
  std::vector<reports::q_WydrukNazwaProc::Row> namesShown() const;
  // "Drukuj": on the current printer, after the printer dialog when the
  // station asks for it; the two grids are disabled while it prints. False
  // when nothing was printed (not a names page, the dialog cancelled, no
  // printer).
  bool printNames();
  bool printNames(QPrinter& printer);
  // "Do PDF": into the file the chooser gives, never the printer dialog.
  bool printNamesToPdf();
  // "&Podgląd": the list in the print preview.
  bool previewNames();

  // Where "Do PDF" writes (suggested: a file name; empty: given up); the
  // default is the save dialog for PDF files.
  using FileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
  void setPdfChooser(FileChooser chooser) { choosePdf_ = std::move(chooser); }
  // The printer dialog and the preview window; the defaults run them
  // modally, tests answer them.
  print::PrinterDialog printerDialog = print::modalPrinterDialog;
  std::function<void(QPrintPreviewDialog&)> runPreview;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void showEvent(QShowEvent* e) override;

 private:
  QWidget* buildNamesPage(int page);
  QWidget* buildRegistersPage();
  QWidget* buildRegisterNamesPage();
  // The record navigator of grid `index` (0..2) over the table it shows.
  QWidget* navigator(int index, const std::function<store::Dataset&()>& table);
  void fillStatus(int page);
  void setStatus(int page, qint64 count, qint64 record);
  void rebuildRegisterList();
  void followGrid(int index, store::Dataset& table, int row);
  void showCurrent(int index);

  store::TDataModule1& dm_;
  bool external_ = false;
  QStackedWidget* pages_;
  QTableView* grids_[3] = {};
  EditableNamesModel* models_[3] = {};
  QAbstractItemModel* externalModel_ = nullptr;
  QLabel* position_[2] = {};
  QLabel* count_[2] = {};
  QCheckBox* sortByName_ = nullptr;
  QListWidget* registerList_ = nullptr;
  std::array<QLineEdit*, 7> nameEdits_{};
  QPushButton* saveNames_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* toPdf_ = nullptr;
  FileChooser choosePdf_;
  int register_ = 0;
  bool syncing_ = false;
};

}  // namespace processes
