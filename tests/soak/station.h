#pragma once

// The station of the station soak: a folder as scripts/run.sh sets one up
// (station files, wkwz.ini [Porty], the controllers registered through kwz),
// with HOME and the XDG folders of its own, so the alias registry and the
// single-instance socket belong to the run; and the real wkwz started in it
// under /AUTOSTART on the offscreen platform with the stand-in operator,
// cut off (SIGKILL) or ended the normal way (SIGTERM).
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <optional>

#include "common/datetime.h"

namespace soak {

struct BackupPlan {
  int hour = 0;
  int minute = 0;
  QString directory;
  QString program;  // empty: the folder copy
  QString parameters;
};

// One line of the stand-in operator's log.
struct OperatorLine {
  QDateTime time;
  QString tag;  // information, warning, error, question, action, interrupt, problem, skipped, monitor, start
  QString text;
  int session = 0;
};

class Station {
 public:
  // Everything lives under `root`: root/station (the start-up folder),
  // root/home, root/run.
  explicit Station(const QString& root);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  QString folder() const { return folder_; }
  QString dataDir() const { return folder_ + QStringLiteral("/DANE"); }

  struct Controller {
    QString name;
    int port = 0;
    int address = 0;
    int protocol = 1;
    QString typeText;
  };
  // The database made and the controllers registered through kwz; the
  // station files written; wkwz.ini given the lines and the external
  // program's time limit. Returns an error text, empty when done.
  QString prepare(const QList<Controller>& controllers, const QList<QPair<QString, QString>>& lines,
                  int programLimitSeconds);
  int controllerId(const QString& name) const { return ids_.value(name); }

  // syscnf.dat: the daily backup at a set time ("daily at a set time").
  QString planBackup(const BackupPlan& plan);

  // wkwz /AUTOSTART; `session` numbers the start for the stand-in.
  QString start(int session, unsigned operatorSeed, const QString& operatorPause);
  bool running() const { return wkwz_.state() != QProcess::NotRunning; }
  qint64 pid() const { return wkwz_.processId(); }
  // Waits at most `ms` for wkwz to end (the soak's pause between looks);
  // true when it is not running.
  bool waitForEnd(int ms);
  // How the last run ended, in words.
  QString howEnded() const;
  // The power goes: SIGKILL, and wait for the end.
  void cutPower();
  // SIGTERM; true when wkwz ended by itself within `timeoutMs`. Otherwise
  // it is killed (and false).
  bool stop(int timeoutMs);

  // Lines the stand-in wrote since the last call.
  QList<OperatorLine> newOperatorLines();
  // The rows of pro_data now; -1 when the database could not be read.
  qint64 storedSamples() const;
  // KoniecDT of the controller's stored process of that sequence number
  // and start, when it is stored with one.
  std::optional<DateTime> storedEnd(int controller, int sequence, const DateTime& start) const;
  QString outputTail(int lines) const;

 private:
  QString root_;
  QString folder_;
  QProcessEnvironment env_;
  QProcess wkwz_;
  QMap<QString, int> ids_;
  qint64 logOffset_ = 0;
  int currentSession_ = 0;
  QByteArray pendingLog_;
};

// Processes of this machine, as /proc shows them.
struct ProcessInfo {
  qint64 pid = 0;
  qint64 parent = 0;
  QString command;  // the command line, arguments separated by spaces
};
QList<ProcessInfo> processes();
// Every process below `pid`.
QList<ProcessInfo> descendantsOf(qint64 pid);
// This process adopts the orphans of its descendants (a killed wkwz's
// programs), so that what outlives wkwz can be found and ended.
void adoptOrphans();
// Children of this process other than `except`, that is, adopted orphans.
QList<ProcessInfo> adoptedOrphans(qint64 except);
// SIGKILL and reap one adopted process.
void endAdopted(qint64 pid);

}  // namespace soak
