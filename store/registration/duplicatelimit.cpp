#include "store/registration/duplicatelimit.h"

#include <cstdlib>

namespace registration {

namespace {
// Samples within this distance of the newest stored one count as taken at
// its time.
constexpr std::int64_t kSameTimeMs = 10'000;
}  // namespace

void DuplicateLimit::load(ImportSink& sink, std::int64_t process, DateTime start) {
  process_ = process;
  start_ = start;
  newest_.reset();
  eventsAtNewest_.clear();
  if (const auto newest = sink.newestSample(process)) {
    newest_ = newest->time;
    eventsAtNewest_ = sink.eventsAt(process, newest->time);
  }
}

bool DuplicateLimit::near(DateTime t) const { return std::llabs(t.ms() - newest_->ms()) <= kSameTimeMs; }

bool DuplicateLimit::admits(DateTime t, int event) const {
  if (t < start_) return false;
  if (!newest_) return true;
  // An end sample took the place of the last sample before it: once it is
  // stored, that one counts as stored too.
  if (near(t)) return !eventsAtNewest_.contains(event) && !eventsAtNewest_.contains(3) && !eventsAtNewest_.contains(6);
  return t > *newest_;
}

bool DuplicateLimit::reaches(DateTime t) const { return newest_ && t >= start_ && (near(t) || t > *newest_); }

void DuplicateLimit::appended(DateTime t, int event) {
  if (newest_ && near(t)) {
    eventsAtNewest_.append(event);
    return;
  }
  newest_ = t;
  eventsAtNewest_ = {event};
}

}  // namespace registration
