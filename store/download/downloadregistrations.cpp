#include "store/download/downloadregistrations.h"

#include <QDir>
#include <QFileInfo>

#include "common/clock.h"
#include "common/filewrite.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/exchanges.h"
#include "link/transactions.h"
#include "link/waits.h"
#include "store/download/pendingdumps.h"
#include "store/download/progress.h"
#include "store/registration/dumpfile.h"

namespace store {

using namespace kwzlink;

namespace {

constexpr int kProgressAtStart = 4;
constexpr int kProgressAfterFile = 2;
constexpr int kAfterImportMs = 1500;

// The older model: the positions given, or those its state reports.
ResultCode downloadPages(const DownloadJob& job, RegistrationImporter& importer) {
  if (job.readPos != 0 || job.writePos != 0) return ReadPages(job, job.readPos, job.writePos, importer);
  CurrentStateRecord state;
  const ResultCode r = ReadCurrentState(job.port, job.address, job.speed, state);
  if (r != rc::Ok) return r;
  return ReadPages(job, state.readPos, state.writePos, importer);
}

ReadOutcome readRing(const DownloadJob& job, QByteArray& image, const KeepImage& keep) {
  if (job.protocol == 0) return ReadProtocol0(job, image, keep);
  const BlockRange range =
      job.readPos == 0 && job.writePos == 0 ? BlockRange{0, kRingBlocks} : blockRangeFor(job.readPos, job.writePos);
  return ReadProtocol1(job, range, image, keep);
}

QString dumpDirectoryOf(const DownloadJob& job) {
  return job.dumpDirectory.isEmpty() ? QDir::currentPath() : job.dumpDirectory;
}

// The import of one dump file, its result; nothing of the file is stored
// when it fails (one transaction), so the file keeps the data for later.
int importDump(RegistrationImporter& importer, const QString& file, const registration::ImportContext& ctx) {
  try {
    return importer.importDumpFile(file, registration::DuplicateRule::MatchByLastProcess, ctx);
  } catch (...) {
    return rc::DownloadImage;
  }
}

// Dumps of this controller whose import did not go in (it failed, or the PC
// went down during it) are imported before anything new is read: the
// controller may have cleared its buffer since, so each such file may be the
// only copy, and newer records must not be stored ahead of older ones. One
// that fails again stops the download; the controller keeps what it holds.
// A mark left behind by a crash right after an import committed only repeats
// that import, and the import's duplicate rules store nothing twice.
ResultCode importPendingDumps(const DownloadJob& job, RegistrationImporter& importer) {
  for (const PendingDump& pending : pendingDumps(dumpDirectoryOf(job), job.controller)) {
    // A mark is made only after its dump is on the disk: a dump gone since
    // was removed by hand, and nothing is left to import.
    if (!QFileInfo::exists(pending.file)) {
      unmarkPending(pending.file);
      continue;
    }
    registration::ImportContext ctx = importContextOf(job);
    if (!pending.typeText.isEmpty()) ctx.typeText = pending.typeText;
    const int imported = importDump(importer, pending.file, ctx);
    if (imported != rc::Ok) return imported;
    unmarkPending(pending.file);
  }
  return rc::Ok;
}

}  // namespace

registration::ImportContext importContextOf(const DownloadJob& job) {
  const DownloadProgress& progress = DownloadProgress::instance();
  registration::ImportContext ctx;
  ctx.controller = job.controller;
  ctx.typeText = job.recordTypeText;
  ctx.notify = job.notify;
  ctx.progressValue = progress.ProgressValue;
  ctx.progressStage = progress.ProgressStage;
  return ctx;
}

DownloadOutcome DownloadRegistrations(const DownloadJob& job, RegistrationImporter& importer) {
  ControllerLink& l = ControllerLink::instance();
  DownloadProgress& progress = DownloadProgress::instance();
  l.clearInterruptOutsideCommand();
  l.TypeText = job.typeText;
  DownloadOutcome out{rc::Ok, {}};
  if (const ResultCode r = importPendingDumps(job, importer); r != rc::Ok) return {r, {}};
  if (!l.alternativeDriver) {
    // Any refusal of the speed ends here: at the old speed every answer
    // would be noise.
    if (const ResultCode r = SetLineSpeed(job.port, job.speed); r != rc::Ok) return {r, {}};
  }

  if (job.typeText == kTdzTypeText) {
    out.result = downloadPages(job, importer);
    return out;
  }

  progress.ProgressStage = progress_stage::Reading;
  progress.ProgressValue = kProgressAtStart;
  progress.post(job.notify);
  QByteArray image(kImageBytes, '\0');
  // Once the image is in, and before the controller is told to clear or
  // close, the dump file and its pending mark must be on the disk: from then
  // on the controller may let go of the data.
  QString path;
  bool kept = false;
  const KeepImage keep = [&] {
    path = QDir(dumpDirectoryOf(job)).filePath(registration::dumpFileName(Clock::current().now(), job.controller));
    kept = files::writeWholeSynced(path, image) && markPending(path, job.recordTypeText);
    progress.ProgressValue += kProgressAfterFile;
    progress.post(job.notify);
    progress.ProgressValue = 0;
    progress.ProgressStage = progress_stage::Storing;
    progress.post(job.notify);
    return kept;
  };
  ReadOutcome read;
  try {
    read = readRing(job, image, keep);
  } catch (...) {
    read = {rc::NoAnswer, false};
  }
  out.result = read.result;
  // A dump kept before a failure is imported all the same.
  if (!read.imageComplete && !kept) return out;
  if (!kept) return {rc::DownloadImage, {}};
  out.dumpFile = path;

  const int imported = importDump(importer, path, importContextOf(job));
  if (imported == rc::Ok) unmarkPending(path);
  PumpDelay(kAfterImportMs);
  progress.post(job.notify, progress.ProgressValue, progress_stage::Finished);
  if (imported != rc::Ok) out.result = imported;
  return out;
}

}  // namespace store
