// A run of the archiver without its window, for the test that kills runs:
// archive_child <arch_set.dat> <yyyy-mm-dd>. Every progress message is
// written to standard output as it happens, so the test can pick the
// moment to kill it; a short pause after each lets the kill land right
// there. Exit code 0 when the run (or nothing to do) went well.
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

#include "archiver/core/archiverun.h"
#include "archiver/core/runplan.h"
#include "common/archivesettings.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 3;
  ArchiveSettings settings;
  if (!settings.load(QString::fromLocal8Bit(argv[1]))) return 3;
  const auto today = DateTime::parse(QString::fromLatin1(argv[2]));
  if (!today) return 3;
  const archiver::Plan plan = archiver::planRun(settings, *today);
  if (plan.outcome == archiver::Plan::Outcome::NoProcessTable) return 1;
  if (plan.outcome == archiver::Plan::Outcome::NothingToDo) return plan.pendingErrors.isEmpty() ? 0 : 1;
  archiver::RunJob job{settings, plan.folderName, plan.threshold, {}};
  job.progress = [](int message, std::int64_t w, std::int64_t l) {
    std::printf("%d %lld %lld\n", message, static_cast<long long>(w), static_cast<long long>(l));
    std::fflush(stdout);
    QThread::msleep(15);
  };
  return archiver::runArchive(job).ok ? 0 : 1;
}
