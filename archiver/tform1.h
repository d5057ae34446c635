#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "archiver/core/archiverun.h"
#include "archiver/core/conditions.h"
#include "common/archivesettings.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QThread;

namespace archiver {

// The archiver's window: the settings of "arch_set.dat" on its pages, and
// the page of a run with its check list of the steps. Controls carry the
// names ed_ProgramDir, ed_ArchiveDir, ed_DataBaseDir, e_dni, co_miesiac,
// e_min_robic, e_min_archiwum, co_czy_wykonac, ed_katalog_dane,
// ed_ProcesyMain, ed_procesyIndex, ed_procesyDateField, de_data, ListView1,
// ListView2, StringGrid_warunki, RxCheckListBox1, Gauge1 (the step),
// Gauge2 (all steps), the buttons bt_Zamknij, bt_Zapisz, bt_Wykonaj.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  enum class Mode { Run, Settings, SettingsPage, Refused };
  enum Page { PageSettings = 0, PageFiles = 1, PageTables = 2, PageConditions = 3, PageRun = 4 };
  static constexpr int kMaxGridRows = 100;  // the heading row included

  // "/M", "/SM" or "/U" (letter case ignored), anything else refused.
  static Mode modeOf(const QStringList& arguments);
  static QString refusalText();
  static QString caption();

  // `settingsPath`: "arch_set.dat" of the working directory.
  TForm1(Mode mode, const QString& settingsPath, QWidget* parent = nullptr);
  ~TForm1() override;

  // Folder and file choices; tests set them in place of the dialogs.
  std::function<QString(const QString& title, const QString& start)> chooseFolder;
  std::function<QStringList(const QString& start, const QString& filter)> chooseFiles;

  const ArchiveSettings& settings() const { return settings_; }
  // The settings as the controls hold them.
  ArchiveSettings edited() const;
  bool saveEnabled() const;
  // "Zapisz" of the panel: false (and said why) when the file cannot be written.
  bool save();

  // The file list (page 2) and the table list (page 3).
  void addFiles(const QStringList& files);
  void addTables(const QStringList& files);
  bool removeSelectedFiles();
  bool removeSelectedTables();
  void selectFiles(const QList<int>& rows);
  void selectTables(const QList<int>& rows);
  void selectAllFiles();
  bool conditionsEnabled() const;

  // Page 4: the conditions of the one table chosen.
  bool openConditions();
  void selectConditionRow(int row);
  struct ConditionFields {
    QString field, value;
    int op = -1, join = -1;
    bool link = false;
    QString linkTable, linkField;
  };
  void setConditionFields(const ConditionFields& f);
  ConditionFields conditionFields() const;
  bool addConditionRow();
  void saveConditionRow();
  void removeConditionRow();
  void backFromConditions();
  int conditionRows() const;  // data rows of the grid
  QStringList gridRow(int row) const;

  // A run: "Wykonaj", or at once in "/M" mode. False when it does not start.
  bool startRun();
  // The run page as a run starts: tabs and panel put away, nothing ticked.
  void prepareRunPage();
  bool running() const { return thread_ != nullptr; }
  bool finished() const { return finished_; }
  // 0 when the last run (or the decision not to run) went well.
  int exitCode() const { return exitCode_; }
  int currentPage() const;
  QStringList checkedSteps() const;

  void setDays(int days);

 signals:
  void runFinished();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QWidget* makeSettingsPage();
  QWidget* makeFilesPage();
  QWidget* makeTablesPage();
  QWidget* makeConditionsPage();
  QWidget* makeRunPage();
  QWidget* makePanel();
  void fill();
  void changed();
  void showPage(int page, bool tabs);
  bool removeSelected(QListWidget* list, QList<int>* removed);
  void appendTo(QListWidget* list, const QString& entry);
  void clearConditionFields();
  void putFields(int row);
  void stepFinished(int step);
  void finishRun();
  void updateDate();

  Mode mode_;
  QString settingsPath_;
  ArchiveSettings settings_;
  int conditionsTable_ = -1;
  QThread* thread_ = nullptr;
  std::shared_ptr<RunResult> result_;
  bool finished_ = false;
  int exitCode_ = 0;

  QTabWidget* pages_;
  QLineEdit* programDir_;
  QLineEdit* archiveDir_;
  QLineEdit* databaseDir_;
  QSpinBox* days_;
  QComboBox* month_;
  QComboBox* move_;
  QCheckBox* verify_;
  QListWidget* files_;
  QLineEdit* processTable_;
  QLineEdit* processIndex_;
  QLineEdit* processDateField_;
  QLineEdit* dataDirName_;
  QSpinBox* minRemaining_;
  QSpinBox* minArchived_;
  QComboBox* ask_;
  QDateEdit* date_;
  QListWidget* tables_;
  QPushButton* conditionsButton_;
  QLineEdit* conditionsTableName_;
  QTableWidget* grid_;
  QLineEdit* field_;
  QLineEdit* value_;
  QComboBox* op_;
  QComboBox* join_;
  QCheckBox* link_;
  QLineEdit* linkTable_;
  QLineEdit* linkField_;
  QListWidget* steps_;
  QLabel* stepLabel_;
  QLabel* processLabel_;
  QProgressBar* stepGauge_;
  QProgressBar* allGauge_;
  QWidget* panel_;
  QPushButton* save_;
  QPushButton* run_;
  bool filling_ = false;
};

}  // namespace archiver
