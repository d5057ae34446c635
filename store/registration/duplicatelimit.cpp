#include "store/registration/duplicatelimit.h"

#include <algorithm>
#include <cstdlib>

namespace registration {

namespace {
// Samples within this distance of the newest stored one count as taken at
// its time.
constexpr std::int64_t kSameTimeMs = 10'000;

bool isEnd(int event) { return event == 3 || event == 6; }
}  // namespace

void DuplicateLimit::read(ImportSink& sink) {
  newest_.reset();
  storedAtNewest_.clear();
  if (const auto newest = sink.newestSample(process_)) {
    newest_ = newest->time;
    storedAtNewest_ = sink.eventsAt(process_, newest->time);
  }
}

void DuplicateLimit::load(ImportSink& sink, std::int64_t process, DateTime start) {
  process_ = process;
  start_ = start;
  metAtNewest_.clear();
  read(sink);
}

void DuplicateLimit::reload(ImportSink& sink) {
  const auto before = newest_;
  read(sink);
  if (newest_ != before) metAtNewest_.clear();
}

bool DuplicateLimit::near(DateTime t) const { return std::llabs(t.ms() - newest_->ms()) <= kSameTimeMs; }

bool DuplicateLimit::admit(DateTime t, int event) {
  if (t < start_) return false;
  if (!newest_) return true;
  if (!near(t)) return t > *newest_;
  // An end sample took the place of the last sample before it: once it is
  // stored, nothing at its time is new.
  if (std::any_of(storedAtNewest_.cbegin(), storedAtNewest_.cend(), isEnd)) return false;
  metAtNewest_.append(event);
  return metAtNewest_.count(event) > storedAtNewest_.count(event);
}

bool DuplicateLimit::reaches(DateTime t) const { return newest_ && t >= start_ && (near(t) || t > *newest_); }

void DuplicateLimit::appended(DateTime t, int event) {
  if (newest_ && near(t)) {
    storedAtNewest_.append(event);
    return;
  }
  newest_ = t;
  storedAtNewest_ = {event};
  metAtNewest_ = {event};
}

}  // namespace registration
