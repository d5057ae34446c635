#include <span>

#include "link/controllerlink.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "link/registrationbuffer.h"
#include "link/waits.h"
#include "store/download/downloadregistrations.h"
#include "store/download/progress.h"

namespace store {

using namespace kwzlink;

namespace {

constexpr int kReadBytes = 512;
constexpr int kAttempts = 8;
constexpr int kReleaseAttempts = 3;
constexpr int kRetryPauseMs = 50;
constexpr int kAfterClearMs = 100;

// Once the lock word is set, the controller records into a side buffer
// only; left set, it stops recording for good. Whatever ends the download,
// this lets go of it: a few attempts, also after "Przerwij" (the flag is
// held off for them), without changing the download's result.
class LockRelease {
 public:
  LockRelease(platform::SerialPort& port, int address) : port_(port), address_(address) {}
  ~LockRelease() {
    if (done_) return;
    try {
      release(port_, address_);
    } catch (...) {
      // Best effort only: a failing port must not turn into another failure.
    }
  }
  void done() { done_ = true; }

  static void release(platform::SerialPort& port, int address) { ReleaseLockWord(port, address, kReleaseAttempts); }

 private:
  platform::SerialPort& port_;
  int address_;
  bool done_ = false;
};

}  // namespace

ReadOutcome ReadProtocol0(const DownloadJob& job, QByteArray& image, const KeepImage& keep) {
  DownloadProgress& progress = DownloadProgress::instance();
  ReadOutcome out;
  out.result = retryExchange(kAttempts, [&] { return WriteLockWord(job.port, job.address, true); });
  if (out.result != rc::Ok) {
    if (LockMayBeSet(out.result)) LockRelease::release(job.port, job.address);
    return out;
  }
  LockRelease lock(job.port, job.address);

  auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
  for (int at = 0; at < kImageBytes; at += kReadBytes) {
    const std::span<std::uint8_t> block(bytes + at, kReadBytes);
    for (int failures = 0;;) {
      out.result = MemoryExchange(job.port, job.address, memcmd::Read, at, kReadBytes, {}, block);
      if (out.result == rc::Ok) break;
      if (out.result == rc::Interrupted || ++failures == kAttempts) return out;
      LinkSleep(kRetryPauseMs);
    }
    ++progress.ProgressValue;
    progress.post(job.notify);
  }
  out.imageComplete = true;

  // The buffer is cleared only once the PC holds the image safely; without
  // that the controller is just unlocked and keeps its records.
  const bool kept = keep();
  if (kept && job.clearBuffer) {
    out.result =
        retryExchange(kAttempts, [&] { return SendCommandTelegram(job.port, job.address, telegram::ClearBuffer, 0); });
    if (out.result == rc::Interrupted) return out;
    LinkSleep(kAfterClearMs);
  }
  out.result = retryExchange(kAttempts, [&] { return WriteLockWord(job.port, job.address, false); });
  // Eight refused unlocks are enough; only an interrupted one is tried again.
  if (out.result != rc::Interrupted) lock.done();
  if (!kept) out.result = rc::DownloadImage;
  return out;
}

}  // namespace store
