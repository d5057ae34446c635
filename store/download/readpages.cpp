#include <array>

#include "link/controllerlink.h"
#include "link/registrationbuffer.h"
#include "store/download/downloadregistrations.h"
#include "store/download/progress.h"

namespace store {

using namespace kwzlink;

namespace {

bool isPage(int position) { return position >= 0 && position < kTdzPageCount; }

int pageAfter(int page, int steps) { return (page + steps) % kTdzPageCount; }

}  // namespace

ResultCode ReadPages(const DownloadJob& job, int readPos, int writePos, RegistrationImporter& importer) {
  ControllerLink& l = ControllerLink::instance();
  DownloadProgress& progress = DownloadProgress::instance();
  // A position no page has is not the controller's: read by it, or sent
  // back to it, it would only make things worse.
  if (!isPage(readPos) || !isPage(writePos)) return rc::BadAck;
  // Equal positions: nothing written since the PC last took its pages.
  if (readPos == writePos) return rc::NothingExchanged;
  const int count = (writePos - readPos + kTdzPageCount) % kTdzPageCount;

  const registration::ImportContext ctx = importContextOf(job);

  ResultCode result = rc::Ok;
  int lastGood = -1;
  std::array<std::uint8_t, kTdzPageBytes> page{};
  for (int i = 1; i <= count; ++i) {
    const int number = pageAfter(readPos, i);
    result = ReadTdzPage(job.port, job.address, number, page);
    if (result == rc::Ok)
      result = importer.importPage(QByteArray(reinterpret_cast<const char*>(page.data()), kTdzPageBytes), ctx);
    // "Przerwij" stops the records of a page too: a page it reached may
    // have gone in only in part, so it does not count as taken.
    if (l.interrupted()) result = rc::Interrupted;
    if (result == rc::Ok) lastGood = number;
    progress.ProgressValue = count > 1 ? i * 100 / (count - 1) : 0;
    progress.post(job.notify, progress.ProgressValue, progress_stage::Storing);
    if (result != rc::Ok) break;
  }
  if (lastGood < 0) return result;
  // The controller is told what was stored, also after a page that failed,
  // so the next download starts after it. The write page is still being
  // filled: what the controller writes there after this read must come with
  // the next download, so the position stays on the page before it and the
  // page is read again (its import skips the samples stored already).
  const int taken = lastGood == writePos ? pageAfter(writePos, kTdzPageCount - 1) : lastGood;
  if (taken == readPos) return result;
  // A failure of the pages stays the download's result: pages are still
  // waiting.
  const ResultCode told = SetTdzReadPosition(job.port, job.address, taken);
  return told != rc::Ok ? told : result;
}

}  // namespace store
