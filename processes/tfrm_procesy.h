#pragma once

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <functional>

#include "processes/pdfchooser.h"
#include "store/module/samplecolumns.h"

class QComboBox;
class QPushButton;
class QSplitter;
class QTableView;
class QWidget;

namespace shell {
struct Session;
}
namespace store {
class DatasetModel;
class TDataModule1;
}  // namespace store

namespace processes {

class TForm_Filtr_procesow;
class TFrm_Uwagi;

// "Lista procesów": the stored processes in the upper grid (through the
// process filter and the controller choice), the samples of the current
// one in the lower grid with the columns of its controller's type; the
// notes, the filter, deletion for administrators and CSV export.
class TFrm_procesy final : public QDialog {
  Q_OBJECT
 public:
  TFrm_procesy(shell::Session& session, QWidget* parent = nullptr);
  ~TFrm_procesy() override;

  // A path to save to (suggested: a file name), empty when the user gave up.
  using FileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
  void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  // How the filter and notes windows are run; the default shows them
  // modally. Tests drive them through their methods instead.
  std::function<void(TForm_Filtr_procesow&)> runFilter;
  std::function<void(TFrm_Uwagi&)> runNotes;
  // The chart settings window, once it exists; "Ustaw" stays disabled
  // without it.
  std::function<void(QWidget* owner)> openChartSettings;
  // The process chart of the current process; "Wykres" stays disabled
  // without it.
  std::function<void(QWidget* owner)> openChart;
  // The printouts, once they exist; an empty file prints on paper, a path
  // writes that PDF file. "Drukuj" and "Do PDF" print the current process's
  // table, the context menu's two entries the short list; each stays
  // disabled without its hook.
  using Printout = std::function<void(QWidget* owner, const QString& pdfFile)>;
  Printout printProcess;
  Printout printShortList;
  // Where "Do PDF" writes; the default is the save dialog for PDF files.
  void setPdfChooser(FileChooser chooser) { choosePdf_ = std::move(chooser); }

  // What every showing does: controller choice refilled and set to all,
  // filter applied, additional columns set up, the last process current.
  void prepare();
  // The controller choice: 0 is "< Wszystkie >".
  void chooseController(int index);
  QStringList controllerChoices() const;
  // Filtering switched off and on again with the module's criteria; the
  // colours follow.
  void applyFilter();
  // "Filtr": the filter window, then the filter applied.
  void openFilter();
  // "Uwaga" and a double click in the process grid.
  void openNotes();
  // A title click: "Lp" orders by number, "Data, godzina" by date.
  void orderBy(int column);
  // "Domyślny".
  void restoreDefaultLayout();
  void saveLayout() const;
  void loadLayout();

  // "Ustaw": an administrator, or the station allows it to operators.
  bool chartSettingsAllowed() const;
  // F10: shows or hides "Usuń proces" for an administrator; false (nothing
  // done) for anyone else.
  bool toggleDeleteButton();
  // "Usuń proces": two questions, then the samples and the process.
  bool deleteCurrent();

  // The print entries: false when their hook is missing, the list is empty
  // (the current process's table) or the save dialog was given up.
  bool printProcessOnPaper();
  bool printProcessToPdf();
  bool printShortListOnPaper();
  bool printShortListToPdf();

  // "Eksport CSV" under either grid; false when nothing was written.
  bool exportSamplesCsv();
  bool exportListCsv();

  // Message 1050: the sample grid's columns follow the controller's type.
  void followController(int controller);
  const store::SampleColumns& sampleColumnsShown() const { return sampleColumns_; }
  // A sample cell the grid leaves empty ("-300", humidity "0").
  bool sampleCellHidden(int row, int column) const;
  // The background of a process grid column: the ordering column in light
  // blue, the others yellow while the filter is active.
  QColor processColumnColour(int column) const;
  QColor gridColour() const;

  QTableView* processGrid() const { return grid_; }
  QTableView* sampleGrid() const { return samples_; }
  QPushButton* deleteButton() const { return delete_; }

  static const QColor kOrderColour;
  static const QColor kFilterColour;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int result) override;

 private:
  void buildLayout();
  void setUpRegisterColumns();
  void enablePrintEntries();
  void setSampleColumns(const store::SampleColumns& columns);
  // The process columns' widths at the opening and after the default
  // layout is restored; each is the least width of its column.
  static constexpr std::array<int, 7> kOpeningWidths{46, 101, 66, 200, 58, 70, 98};
  static constexpr std::array<int, 7> kDefaultWidths{46, 98, 66, 190, 50, 58, 99};
  void setProcessWidths(const std::array<int, 7>& widths);
  QString widestControllerName() const;
  void setSampleWidth(int column, int width);
  void paintFilterState();
  void followGrid(int row);
  void showCurrent();
  QString iniPath() const;

  shell::Session& session_;
  store::TDataModule1& dm_;
  store::DatasetModel* model_ = nullptr;
  store::DatasetModel* sampleModel_ = nullptr;
  QTableView* grid_ = nullptr;
  QTableView* samples_ = nullptr;
  QWidget* bottom_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QComboBox* controllers_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* settingsButton_ = nullptr;
  TForm_Filtr_procesow* filter_ = nullptr;
  TFrm_Uwagi* notes_ = nullptr;
  store::SampleColumns sampleColumns_;
  FileChooser chooseFile_;
  FileChooser choosePdf_ = choosePdfFile;
  bool syncing_ = false;
  bool choosing_ = false;
};

}  // namespace processes
