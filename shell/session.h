#pragma once

#include <QString>
#include <QStringList>

#include "common/datetime.h"
#include "common/stationstate.h"

namespace store {
class TDataModule1;
class TDataModule2;
}  // namespace store

namespace shell {

// Permission levels of the users table.
enum Level : int {
  kNobody = 0,
  kViewOnly = 1,
  kOperator = 50,
  kAdministrator = 250,
  kBuiltInAdministrator = 255,  // the record "Adm"
};

// What the whole run of the main program shares: who is logged in, the
// station state, the flags the housekeeping timer and the monitor read.
// Lives on the windows' thread from start-up to the end of the run. The
// station settings are the data module's (dataModule->settings()): one live
// copy, edited in place by the parameters window and written at closing.
struct Session {
  QString startupDirectory;  // where "setpro.dat", "syscnf.dat" and the dump files live
  QStringList arguments;     // the command line without the program name
  StationState state;        // "setpro.dat"
  store::TDataModule1* dataModule = nullptr;
  store::TDataModule2* dataModule2 = nullptr;

  int level = kNobody;  // fixed for the run once logged in
  bool administrator = false;
  QString userCode;  // "Kod_Oper" of the logged user; empty under "/AUTOSTART"

  bool backupRunning = false;  // read by the monitor
  bool endOfSession = false;   // set when the desktop session ends
  DateTime lastBackup;         // zero at start

  bool autostart() const;                       // first argument "/AUTOSTART", any letter case
  bool diagnosticsWanted() const;               // first argument exactly "/diags"
  QString filePath(const QString& name) const;  // a file of the start-up directory
};

}  // namespace shell
