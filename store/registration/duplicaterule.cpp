#include "store/registration/duplicaterule.h"

namespace registration {
namespace {

constexpr std::int64_t kFiveDaysMs = 5 * DateTime::kMsPerDay;

bool sameSecond(DateTime a, DateTime b) { return a.dateTimeText() == b.dateTimeText(); }

std::optional<StoredProcess> byLastProcess(ImportSink& sink, const ProcessIdentity& id) {
  const auto last = sink.lastProcess(id.controller);
  if (!last || last->sequence != id.sequence || last->productId != id.productId) return std::nullopt;
  const DateTime t = id.start;
  const DateTime s = last->start;
  const StoredProcess found{last->process, s};
  if (s == t) return found;
  if (id.eventCode == 12 && s < t && s > t.addMs(-kFiveDaysMs)) return found;
  if (id.eventCode == 14 && s < t.addDays(0.0007)) return found;
  return std::nullopt;
}

std::optional<StoredProcess> byStoredProcesses(ImportSink& sink, const ProcessIdentity& id, bool widen12) {
  std::optional<StoredProcess> found;
  for (const auto& p : sink.storedProcesses(id.controller, id.productId, id.sequence)) {
    if ((widen12 && id.eventCode == 12 && p.start < id.start.addDays(0.1)) || sameSecond(p.start, id.start))
      found = p;  // the last matching row wins
    else if (!widen12 && id.eventCode == 12 && p.start < id.start && p.start > id.start.addMs(-kFiveDaysMs))
      found = p;  // a continuation header, as the newest-process rule takes it
  }
  return found;
}

}  // namespace

std::optional<StoredProcess> findProcess(ImportSink& sink, DuplicateRule rule, const ProcessIdentity& id) {
  if (rule == DuplicateRule::MatchByStoredProcesses) return byStoredProcesses(sink, id, true);
  if (auto p = byLastProcess(sink, id)) return p;
  // The newest process alone is not enough: a controller that keeps its
  // ring (no clearing) or a full read brings back older processes too.
  return byStoredProcesses(sink, id, false);
}

}  // namespace registration
