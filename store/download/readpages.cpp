#include <array>

#include "link/controllerlink.h"
#include "link/registrationbuffer.h"
#include "store/download/downloadregistrations.h"
#include "store/download/progress.h"

namespace store {

using namespace kwzlink;

ResultCode ReadPages(const DownloadJob& job, int readPos, int writePos, RegistrationImporter& importer) {
  ControllerLink& l = ControllerLink::instance();
  DownloadProgress& progress = DownloadProgress::instance();
  const int start = readPos >= kTdzPageCount - 1 ? 0 : readPos + 1;
  int last = writePos;
  if (start > last) last += kTdzPageCount - 1;

  const registration::ImportContext ctx = importContextOf(job);

  ResultCode result = rc::Ok;
  int lastGood = -1;
  std::array<std::uint8_t, kTdzPageBytes> page{};
  for (int i = start; i <= last; ++i) {
    const int number = i > kTdzPageCount - 1 ? i - kTdzPageCount : i;
    result = ReadTdzPage(job.port, job.address, number, page);
    if (result == rc::Ok) {
      result = importer.importPage(QByteArray(reinterpret_cast<const char*>(page.data()), kTdzPageBytes), ctx);
      if (result == rc::Ok) lastGood = number;
    }
    if (l.interrupted()) result = rc::Interrupted;
    progress.ProgressValue = last > start ? (i - start + 1) * 100 / (last - start) : 0;
    progress.post(job.notify, progress.ProgressValue, progress_stage::Storing);
    if (result != rc::Ok) break;
  }
  if (lastGood < 0) return result;
  // The controller is told what was stored, also after a page that failed,
  // so the next download starts after it. A failure of the pages stays the
  // download's result: pages are still waiting.
  const ResultCode told = SetTdzReadPosition(job.port, job.address, lastGood);
  return told != rc::Ok ? told : result;
}

}  // namespace store
