#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;
class QTimer;

namespace store::backup {

struct ProgramRun {
  bool started = false;
  bool crashed = false;
  bool timedOut = false;  // ended by us when its time ran out
  int exitCode = -1;
  QString error;  // why it did not start or did not end normally
  bool ok() const { return started && !crashed && !timedOut && exitCode == 0; }
};

// An outside program run without a shell, without holding the calling
// thread: `ended` comes through the event loop. Its output goes where this
// program's goes; its input is empty. A program still running when its
// time runs out (`limitMs` > 0), or when this object goes, is killed; the
// system kills it too when this program dies first, so that it never runs
// on alone after a power cut or a crash.
class ProgramJob final : public QObject {
  Q_OBJECT

 public:
  explicit ProgramJob(QObject* parent = nullptr);
  ~ProgramJob() override;

  // `ended` always follows, also for a program that could not start.
  void start(const QString& program, const QStringList& arguments, const QString& workingDirectory, int limitMs);
  bool running() const { return running_; }
  const ProgramRun& result() const { return run_; }

 signals:
  void ended(const store::backup::ProgramRun& run);

 private:
  void finish();
  void killAll();

  std::unique_ptr<QProcess> process_;
  QTimer* limit_ = nullptr;
  ProgramRun run_;
  bool running_ = false;
};

// As ProgramJob, waited for in a local event loop: timers, posted messages
// and painting go on, while input to the windows waits until the program
// has ended (nothing can be started twice meanwhile). `limitMs` <= 0 waits
// without a limit.
ProgramRun runAndWait(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                      int limitMs = 0);

}  // namespace store::backup
