/*
 * Runs one backup copy, either as an external program job or as a folder copy on a worker thread
 * of its own, and reports its end once through `ended`. A process-wide atomic counts the runs
 * under way: start() raises it, and finish() or the destructor lowers it, guarded by running_ so
 * each run is counted once. Progress from the copying thread reaches this object's thread as
 * queued invocations that emit the signals.
 */
#include "shell/backuprun.h"

#include <QSettings>
#include <QThread>
#include <algorithm>
#include <atomic>

#include "shell/runbackup.h"
#include "shell/session.h"
#include "store/backup/macros.h"

namespace shell {

namespace {

std::atomic<int> g_underWay{0};

// The progress window would cost more in painting than the copy itself if
// it were told of every file.
constexpr int kFilesPerProgressUpdate = 32;

}  // namespace

BackupRun::BackupRun(Session& session, BackupOrder order, QObject* parent)
    : QObject(parent), session_(session), order_(std::move(order)) {}

BackupRun::~BackupRun() {
  program_.reset();  // kills a program still running
  if (copier_) {
    copier_->wait();
    delete copier_;
  }
  // A run destroyed before finish() still has running_ set, so its count is taken back here.
  if (running_) --g_underWay;
}

int BackupRun::underWay() { return g_underWay.load(); }

int BackupRun::programLimitMs(const Session& session) {
  const QSettings ini(session.filePath(QStringLiteral("wkwz.ini")), QSettings::IniFormat);
  bool ok = false;
  const double seconds = ini.value(QStringLiteral("Kopia/LimitProgramuSek")).toDouble(&ok);
  // A missing, non-numeric or non-positive value gives the default, and anything larger is capped
  // at a week before the multiplication, which keeps the milliseconds within int: 30 gives 30000
  // ms, and an unset value gives 3600000 ms.
  return static_cast<int>((ok && seconds > 0 ? std::min(seconds, 7 * 86400.0) : kDefaultProgramLimitSeconds) * 1000);
}

void BackupRun::start() {
  running_ = true;
  ++g_underWay;
  const QString date = store::backup::todayStamp();
  const QString dataDir = backupDataDirectory(session_);
  const QString program = order_.program.trimmed();
  if (!program.isEmpty()) {
    program_ = std::make_unique<store::backup::ProgramJob>();
    connect(program_.get(), &store::backup::ProgramJob::ended, this, [this, program](const store::backup::ProgramRun& r) {
      QString why;
      if (!r.ok())
        why = QStringLiteral("%1: %2, kod wyjścia %3").arg(program, r.error).arg(r.exitCode);
      finish(r.ok(), why);
    });
    const store::backup::MacroValues values{date, session_.startupDirectory, order_.backupDir, dataDir};
    program_->start(program, store::backup::expandArguments(order_.parameters, values), session_.startupDirectory,
                    programLimitMs(session_));
    return;
  }
  store::backup::FolderCopy job;
  job.startupDir = session_.startupDirectory;
  job.dataDir = dataDir;
  job.backupDir = order_.backupDir;
  job.date = date;
  // Called on the copying thread: handed to this object's thread as signals.
  job.startingPart = [this](store::backup::FolderCopy::Part p) {
    QMetaObject::invokeMethod(this, [this, p] { emit part(p); }, Qt::QueuedConnection);
  };
  // The counter lives inside the lambda, so only every 32nd file (the 32nd, the 64th, and so on)
  // is posted to this object's thread.
  job.copying = [this, files = 0](const QString& file) mutable {
    if (++files % kFilesPerProgressUpdate != 0) return;
    QMetaObject::invokeMethod(this, [this, file] { emit copying(file); }, Qt::QueuedConnection);
  };
  // The job is captured by value, so the thread does not depend on this function's locals.
  // copyResult_ is written on the thread and read only in the finished handler.
  copier_ = QThread::create([this, job] { copyResult_ = store::backup::copyProgramAndData(job); });
  connect(copier_, &QThread::finished, this, [this] {
    for (const QString& e : copyResult_.errors) qWarning("backup copy: %s", qPrintable(e));
    finish(copyResult_.ok, copyResult_.errors.join(QStringLiteral("; ")));
  });
  copier_->start(QThread::LowPriority);
}

void BackupRun::finish(bool ok, const QString& why) {
  // Makes a second call a no-op, so `ended` is emitted and the counter lowered only once per run.
  if (!running_) return;
  running_ = false;
  --g_underWay;
  if (!ok && !why.isEmpty()) qWarning("backup: %s", qPrintable(why));
  emit ended(ok, why);
}

}  // namespace shell
