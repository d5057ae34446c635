#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "store/backup/externalprogram.h"
#include "store/backup/foldercopy.h"

class QThread;

namespace shell {

struct Session;

// What one backup copy is to do: the folder copy of the start-up and data
// folders into backupDir/yyyymmdd, or the external program with the
// parameter template expanded.
struct BackupOrder {
  QString backupDir;
  QString parameters;
  QString program;  // blank: the folder copy
};

// One backup copy under way, never on the windows' thread: the folder copy
// runs on a thread of its own, the external program as a child process
// with a time limit. `ended` comes through the event loop of the thread
// that started it. Destroying the object kills a program still running and
// waits for a folder copy to finish.
class BackupRun final : public QObject {
  Q_OBJECT

 public:
  BackupRun(Session& session, BackupOrder order, QObject* parent = nullptr);
  ~BackupRun() override;

  void start();
  bool running() const { return running_; }
  // Copies under way in this program, started anywhere.
  static int underWay();

  // The external program's time limit, wkwz.ini [Kopia] LimitProgramuSek
  // (an hour unless set): a program that hangs must not keep the station
  // from its next copy, nor live on after it.
  static int programLimitMs(const Session& session);
  static constexpr int kDefaultProgramLimitSeconds = 3600;

 signals:
  // Which part of the folder copy begins, and now and then the file being
  // copied; for a progress window.
  void part(store::backup::FolderCopy::Part part);
  void copying(const QString& file);
  void ended(bool ok, const QString& why);

 private:
  void finish(bool ok, const QString& why);

  Session& session_;
  BackupOrder order_;
  bool running_ = false;
  std::unique_ptr<store::backup::ProgramJob> program_;
  QThread* copier_ = nullptr;
  store::backup::CopyResult copyResult_;
};

}  // namespace shell
