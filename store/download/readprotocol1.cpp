#include <algorithm>

#include "link/controllerlink.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "link/registrationbuffer.h"
#include "store/download/downloadregistrations.h"
#include "store/download/progress.h"

namespace store {

using namespace kwzlink;

namespace {

constexpr int kImageRequest = 0x0101;    // A of a block read; N's high byte is the block
constexpr int kClosingRequest = 0x0200;  // the PC has taken the blocks
constexpr int kFinalRequest = 0;         // the controller may move its read position on
constexpr int kBlockFailures = 8;
constexpr int kClosingAttempts = 9;
constexpr int kProgressPerBlock = 11;
constexpr int kDataInAnswer = 3;  // address, function, block; the CRC follows the data

}  // namespace

ReadOutcome ReadProtocol1(const DownloadJob& job, BlockRange range, QByteArray& image, const KeepImage& keep) {
  ControllerLink& l = ControllerLink::instance();
  DownloadProgress& progress = DownloadProgress::instance();
  ReadOutcome out;
  if (range.count == 0) return out;

  auto buffer = l.sharedBuffer();
  int offset = kImageRingOffset + range.first * kImageBlockBytes;
  const int end = std::min(offset + range.count * kImageBlockBytes, kImageBytes);
  int block = range.first;
  int failures = 0;
  while (offset < end) {
    out.result = BlockExchange(job.port, job.address, blockfn::Registration, kImageRequest, block << 8, buffer);
    if (out.result != rc::Ok) {
      if (out.result == rc::Interrupted || ++failures == kBlockFailures) return out;
      continue;
    }
    failures = 0;
    std::copy_n(buffer.begin() + kDataInAnswer, kImageBlockBytes, image.begin() + offset);
    progress.ProgressValue += kProgressPerBlock;
    progress.post(job.notify);
    offset += kImageBlockBytes;
    ++block;
  }
  out.imageComplete = true;
  // The closing requests let the controller move its read position past
  // the data: only once the PC holds it safely.
  if (!keep()) {
    out.result = rc::DownloadImage;
    return out;
  }

  // The two closing requests share nine attempts; the final one always gets
  // at least one.
  int used = 0;
  do {
    out.result = BlockExchange(job.port, job.address, blockfn::Registration, kClosingRequest, 0, buffer);
    ++used;
  } while (out.result != rc::Ok && out.result != rc::Interrupted && used < kClosingAttempts);
  if (out.result != rc::Ok) return out;
  out.result = retryExchange(std::max(1, kClosingAttempts - used), [&] {
    return BlockExchange(job.port, job.address, blockfn::Registration, kFinalRequest, 0, buffer);
  });
  return out;
}

}  // namespace store
