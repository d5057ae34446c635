#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "common/postedmessage.h"
#include "common/stationsettings.h"
#include "store/engine/database.h"
#include "store/engine/dataset.h"
#include "store/module/namesource.h"
#include "store/module/processfilter.h"
#include "store/module/processnames.h"

struct ExternalProduct;

namespace store {

// How the data module is to be created.
struct DataModuleOptions {
  StationSettings settings;              // the program parameters
  QStringList arguments;                 // the command line without the program name ("/katalog:NAME")
  QString aliasFile;                     // empty: the user's alias registry
  QString directory;                     // set: this data directory, no alias
  QString workingDirectory;              // empty: the current directory (lock files, "./DANE")
  bool askAdministratorPassword = true;  // at the first start, through Dialogs
  // False: a directory without a database is refused (StoreError), not
  // given a new empty one; for callers that only read.
  bool createIfMissing = true;
};

// The old sample table (field TempKomory of another type): the program
// must stop; the database is not upgraded.
class OldDatabaseFormat : public StoreError {
 public:
  using StoreError::StoreError;
};

// The data module of the main program: the database, every table the
// windows and services use, the tables' events and calculated fields, and
// the services. Created once at start and kept until the program ends.
class TDataModule1 {
 public:
  explicit TDataModule1(DataModuleOptions options);
  ~TDataModule1();
  TDataModule1(const TDataModule1&) = delete;
  TDataModule1& operator=(const TDataModule1&) = delete;

  // Life cycle.
  void OpenDatabase();
  void CloseDatabase();
  // An archived period shown in place of the working database: its data
  // directory, open from the next OpenDatabase on; empty: the station's own
  // directory again. The tables are closed.
  void setPeriodDirectory(const QString& directory);
  const QString& periodDirectory() const { return periodDirectory_; }
  Database& database() { return *db_; }
  const QString& aliasName() const { return alias_; }
  const QString& controlDirectory() const { return controlDirectory_; }
  StationSettings& settings() { return options_.settings; }
  // Asks for the administrator's password while "Adm" has none; true when
  // it has one afterwards.
  bool ensureAdministratorPassword();
  // Rebuilds tmp_proc from the newest process of every controller.
  void RebuildLastProcesses();

  // The tables.
  std::unique_ptr<Dataset> Tab_logger, Tab_procname, Tab_procmain, Tab_procdata, Tab_UstawWykres, Tab_eventProg,
      Tab_Setup, Tab_SetName, Tab_SetPoz, Tab_Haslo, Tab_procName_prog, Tab_LastProces, Tab_Programy, Tab_Cykl,
      Tab_prog_map, Tab_prog_Warunki, Tab_TempId;
  std::array<std::unique_ptr<Dataset>, 7> Tab_T;  // Tab_1 .. Tab_7
  Dataset& Tab(int n) { return *Tab_T.at(n - 1); }

  NameSource nameSource;
  ProcessFilter processFilter;
  // Applies processFilter to the process table (switch filtering off and
  // on so every record is tested again).
  void applyProcessFilter();

  // Windows told of table changes by posted messages; null when closed.
  QPointer<QObject> processNamesWindow;  // 1044, 1045, 1046, 1047
  QPointer<QObject> processListWindow;   // 1050
  // The chart settings window's check of a row before it is posted; false
  // refuses the post without a message.
  std::function<bool(Dataset&)> chartSettingsValidator;

  // Services.
  QString ControllerField(int controller, const QString& field);
  QString ControllerTypeById(int controller);
  struct ControllerRef {
    int id = -1;
    QString type;
  };
  ControllerRef ControllerByName(const QString& name);
  QStringList ControllerNamesOfType(const QString& typeText);
  int NameOptionOf(int controller);
  // The process name kept for a program number (process names by program);
  // nothing when the program has none.
  std::optional<QString> ProgramName(int program);
  QString SetupControllerName();
  std::optional<QStringList> ProgramNamesOfType(const QString& typeText);
  std::optional<QStringList> ConditionNamesOfType(const QString& typeText);
  bool SaveProgramStep(int program, int step, int stepName, int hours, int minutes, int chamber, int core,
                       int humidity);
  bool DeleteProgramSteps(int program);
  void DeleteProcess(qint64 process);
  qint64 OpenOnlineProcess(int controller, int program, DateTime start);
  void AppendOnlineSample(qint64 process, DateTime time, int cycle, int flags, const QString& chamber,
                          const QString& core, const QString& humidity, const QString& setChamber,
                          const QString& setHumidity, const QString& cycleTime, const QString& setCycleTime);
  void DetachSamples();
  void AttachSamples();
  void LogEvent(int code, int status, int who);
  // The process-name rule; `mask` is the process's ID_Mask (used in the
  // user-mask mode).
  QString ProcessName(const QString& productId, int program, int controller, int monthCode, const QString& mask = {});

  // A process table of its own (for the registration import on any
  // thread), open, with the process events of Tab_procmain.
  std::unique_ptr<Dataset> newProcessTable();

  // Tables of their own, for readers that must not move the windows' tables
  // (an export): the processes passing processFilter in date order, with
  // the list's calculated fields; the samples of one process in order, with
  // theirs.
  std::unique_ptr<Dataset> newProcessListTable();
  std::unique_ptr<Dataset> newSampleTable(qint64 process);

  // The mask a new process gets in the station's identifier mode.
  QString newProcessMask() const;
  int idMode() const;

 private:
  void createTables();
  void wireEvents();
  void wireCalculatedFields();
  void openTables();
  void setDirectories();
  void setUpNameSource();
  void refillMonthPrefixes(const QList<::ExternalProduct>& rows);
  void copyToLastProcess(const Dataset& process);
  // On the windows' thread: Tab_LastProces shows tmp_proc as it is now.
  void refreshLastProcesses();
  void wireProcessEvents(Dataset& ds);
  void addProcessFields(Dataset& ds);
  void addSampleFields(Dataset& ds, const std::function<int(const Record&)>& bitsOf);
  class DirectLookups;
  // Lookups of one row, a query each.
  std::unique_ptr<NameLookups> directLookups();
  NameRuleSettings nameRuleSettings() const;
  // The process names, controller names and register descriptions of a
  // grid's rows, read with one query per table for all of them.
  void calculateProcessBatch(const Dataset& ds, const std::vector<const Row*>& rows);
  std::unique_ptr<Dataset> table(const QString& name);
  std::vector<Dataset*> allTables();

  DataModuleOptions options_;
  QString alias_;
  QString periodDirectory_;  // empty: the working database
  QString ownDirectory_;     // the working database's, while a period is open
  QString controlDirectory_;
  std::unique_ptr<Database> db_;
  int nextControllerId_ = 1;
  std::unique_ptr<Dataset> onlineProcesses_, onlineSamples_;  // the on-line services' own cursors
  // Lives on the thread that made the module (the windows'), which owns its
  // tables: work for them from another thread is queued to it, and dropped
  // with the module.
  CallReceiver owner_;
  // What the grids' batches looked up, kept while nothing in the database
  // and none of the naming settings changed.
  struct NameCache {
    std::unique_ptr<BatchLookups> lookups;
    QByteArray stamp;
    NameRuleSettings settings;
    const void* external = nullptr;
  } nameCache_;
};

}  // namespace store
