/*
 * Posts the shared progress counters as a transfer-progress message to a window.
 */
#include "store/download/progress.h"

#include "common/messages.h"
#include "common/postedmessage.h"

namespace store {

DownloadProgress& DownloadProgress::instance() {
  // A function-local static, created on the first call and shared by every caller for the
  // program's life.
  static DownloadProgress progress;
  return progress;
}

void DownloadProgress::post(QObject* notify) const { post(notify, ProgressValue.load(), ProgressStage.load()); }

void DownloadProgress::post(QObject* notify, int value, int stage) const {
  postMessage(notify, msg::TransferProgress, value, stage);
}

}  // namespace store
