#include "store/registration/duplicatelimit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace registration {

namespace {
// Samples within this distance of the newest stored one count as taken at
// its time.
constexpr std::int64_t kSameTimeMs = 10'000;

bool isEnd(int event) { return event == 3 || event == 6; }
}  // namespace

DuplicateLimit::Key DuplicateLimit::keyOf(const SampleRow& s) {
  return {s.alarmStatus, static_cast<int>(std::lround(s.chamber * 10)), static_cast<int>(std::lround(s.core * 10)),
          s.humidity};
}

void DuplicateLimit::read(ImportSink& sink) {
  newest_.reset();
  storedAtNewest_.clear();
  if (const auto newest = sink.newestSample(process_)) {
    newest_ = newest->time;
    for (const SampleRow& s : sink.samplesAt(process_, newest->time)) storedAtNewest_.append(keyOf(s));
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

bool DuplicateLimit::admit(const SampleRow& sample) {
  const DateTime t = sample.time;
  if (t < start_) return false;
  if (!newest_) return true;
  if (!near(t)) return t > *newest_;
  // An end sample took the place of the last sample before it: once it is
  // stored, nothing at its time is new.
  if (std::any_of(storedAtNewest_.cbegin(), storedAtNewest_.cend(), [](const Key& k) { return isEnd(k.event); }))
    return false;
  const Key key = keyOf(sample);
  metAtNewest_.append(key);
  return metAtNewest_.count(key) > storedAtNewest_.count(key);
}

bool DuplicateLimit::reaches(DateTime t) const { return newest_ && t >= start_ && (near(t) || t > *newest_); }

void DuplicateLimit::appended(const SampleRow& sample) {
  if (newest_ && near(sample.time)) {
    storedAtNewest_.append(keyOf(sample));
    return;
  }
  newest_ = sample.time;
  storedAtNewest_ = {keyOf(sample)};
  metAtNewest_ = {keyOf(sample)};
}

}  // namespace registration
