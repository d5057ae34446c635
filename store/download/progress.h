#pragma once

#include <QObject>
#include <atomic>

// The download's progress counters, shared with the windows that show it:
// a value and a stage, both posted as message 1036 (wParam value, lParam
// stage) to the window that started the transaction. They live as long as
// the program; an import started from a window reads them but does not
// reset them.
namespace store {

namespace progress_stage {
constexpr int Reading = 0;
constexpr int Storing = 1;
constexpr int Finished = 2;
}  // namespace progress_stage

struct DownloadProgress {
  std::atomic<int> ProgressValue{0};
  std::atomic<int> ProgressStage{0};

  static DownloadProgress& instance();

  // Posts 1036 with the counters as they are.
  void post(QObject* notify) const;
  // Posts 1036 with the value and an explicit stage (the counters keep theirs).
  void post(QObject* notify, int value, int stage) const;
};

}  // namespace store
