#pragma once

#include <QList>
#include <cstdint>
#include <optional>

#include "common/datetime.h"
#include "store/registration/importsink.h"

namespace registration {

// What of one process is stored already, so that a controller's records
// read again (the ring kept between downloads, a page read twice, a dump
// imported once more) are stored once. A sample joins the process only when
// it is not older than the process's start and not stored yet: later than
// the newest stored sample by more than 10 s, or at the newest sample's time
// with an event not stored there (nor an end sample, which replaced the
// sample before it). The second case keeps an event sample
// (pause, STOP, alarm) that the controller dates back to the minute of the
// regular sample before it, when that regular sample came in the previous
// download.
class DuplicateLimit {
 public:
  // Reads what the sink holds of `process`, which started at `start`.
  void load(ImportSink& sink, std::int64_t process, DateTime start);
  // Reads it again after the newest sample was replaced.
  void reload(ImportSink& sink) { load(sink, process_, start_); }

  // A new sample at `t` carrying `event`.
  bool admits(DateTime t, int event) const;
  // Whether a sample at `t` may replace the newest stored one (an end
  // sample, a continued registration): it is not older than it.
  bool reaches(DateTime t) const;
  void appended(DateTime t, int event);

  std::optional<DateTime> newest() const { return newest_; }

 private:
  bool near(DateTime t) const;

  std::int64_t process_ = -1;
  DateTime start_;
  std::optional<DateTime> newest_;
  QList<int> eventsAtNewest_;
};

}  // namespace registration
