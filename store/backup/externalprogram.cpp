#include "store/backup/externalprogram.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <csignal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace store::backup {

ProgramJob::ProgramJob(QObject* parent) : QObject(parent) {
  limit_ = new QTimer(this);
  limit_->setSingleShot(true);
  connect(limit_, &QTimer::timeout, this, [this] {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    run_.timedOut = true;
    killAll();
  });
}

ProgramJob::~ProgramJob() {
  if (!process_) return;
  // Not told to anybody any more: the owner is going.
  process_->disconnect(this);
  if (process_->state() != QProcess::NotRunning) {
    killAll();
    process_->waitForFinished(5000);
  }
}

void ProgramJob::killAll() {
#ifdef Q_OS_UNIX
  // The program leads a process group of its own: what it started (a
  // script's tar or rsync) goes with it.
  if (const qint64 pid = process_->processId(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
  process_->kill();
}

void ProgramJob::start(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                       int limitMs) {
  run_ = {};
  running_ = true;
  process_ = std::make_unique<QProcess>();
  process_->setProgram(program);
  process_->setArguments(arguments);
  process_->setWorkingDirectory(workingDirectory);
  process_->setProcessChannelMode(QProcess::ForwardedChannels);
  process_->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
  // Runs in the child between fork and exec: only async-signal-safe calls.
  process_->setChildProcessModifier([] {
    ::setpgid(0, 0);
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  });
#endif
  connect(process_.get(), &QProcess::finished, this, &ProgramJob::finish);
  connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    // A crash and a kill also end in `finished`; only a failed start does not.
    if (e == QProcess::FailedToStart) finish();
  });
  process_->start();
  if (limitMs > 0 && running_) limit_->start(limitMs);
}

void ProgramJob::finish() {
  if (!running_) return;
  running_ = false;
  limit_->stop();
  const QProcess& p = *process_;
  if (p.error() == QProcess::FailedToStart) {
    run_.error = p.errorString();
  } else {
    run_.started = true;
    run_.crashed = !run_.timedOut && p.exitStatus() == QProcess::CrashExit;
    run_.exitCode = p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
    if (run_.timedOut)
      run_.error = QStringLiteral("przerwany po przekroczeniu limitu czasu");
    else if (run_.crashed)
      run_.error = p.errorString();
  }
  emit ended(run_);
}

ProgramRun runAndWait(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                      int limitMs) {
  ProgramJob job;
  QEventLoop loop;
  QObject::connect(&job, &ProgramJob::ended, &loop, &QEventLoop::quit);
  job.start(program, arguments, workingDirectory, limitMs);
  if (job.running()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return job.result();
}

}  // namespace store::backup
