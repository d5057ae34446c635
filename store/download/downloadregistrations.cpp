#include "store/download/downloadregistrations.h"

#include <QDir>

#include "common/clock.h"
#include "common/filewrite.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/exchanges.h"
#include "link/transactions.h"
#include "link/waits.h"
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
  if (r != rc::Ok || state.writePos == state.readPos) return r;
  return ReadPages(job, state.readPos, state.writePos, importer);
}

ReadOutcome readRing(const DownloadJob& job, QByteArray& image) {
  try {
    if (job.protocol == 0) return ReadProtocol0(job, image);
    const BlockRange range =
        job.readPos == 0 && job.writePos == 0 ? BlockRange{0, kRingBlocks} : blockRangeFor(job.readPos, job.writePos);
    return ReadProtocol1(job, range, image);
  } catch (...) {
    return {rc::NoAnswer, false};
  }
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
  l.InterruptRequest = false;
  l.TypeText = job.typeText;
  DownloadOutcome out{rc::Ok, {}};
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
  const ReadOutcome read = readRing(job, image);
  out.result = read.result;
  if (!read.imageComplete) return out;

  const QString directory = job.dumpDirectory.isEmpty() ? QDir::currentPath() : job.dumpDirectory;
  const QString path = QDir(directory).filePath(registration::dumpFileName(Clock::current().now(), job.controller));
  const bool written = files::writeWhole(path, image);
  progress.ProgressValue += kProgressAfterFile;
  progress.post(job.notify);
  progress.ProgressValue = 0;
  progress.ProgressStage = progress_stage::Storing;
  progress.post(job.notify);
  if (!written) return {rc::DownloadImage, {}};
  out.dumpFile = path;

  const registration::ImportContext ctx = importContextOf(job);
  int imported;
  try {
    imported = importer.importDumpFile(path, registration::DuplicateRule::MatchByLastProcess, ctx);
  } catch (...) {
    // Nothing of the file is stored (one transaction); the dump file keeps
    // the data for a later import, and the result must not say success.
    imported = rc::DownloadImage;
  }
  PumpDelay(kAfterImportMs);
  progress.post(job.notify, progress.ProgressValue, progress_stage::Finished);
  if (imported != rc::Ok) out.result = imported;
  return out;
}

}  // namespace store
