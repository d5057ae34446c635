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
// when the import has now met more samples like it there (same event and
// readings) than are stored (and no end sample is stored there: it replaced
// the sample before it). The second case keeps an event sample (pause, STOP,
// alarm) that the controller dates back to the minute of the regular sample
// before it, when that regular sample came in an earlier download, also when
// the ring was cleared in between.
class DuplicateLimit {
 public:
  // Reads what the sink holds of `process`, which started at `start`.
  void load(ImportSink& sink, std::int64_t process, DateTime start);
  // Reads it again after the newest sample was replaced; what this import
  // met at the newest time still counts.
  void reload(ImportSink& sink);

  // Meets a sample; true when it is to be stored.
  bool admit(const SampleRow& sample);
  // Whether a sample at `t` may replace the newest stored one (an end
  // sample, a continued registration): it is not older than it.
  bool reaches(DateTime t) const;
  void appended(const SampleRow& sample);

  std::optional<DateTime> newest() const { return newest_; }

 private:
  // What tells two samples of one time apart.
  struct Key {
    int event, chamberTenths, coreTenths, humidity;
    bool operator==(const Key&) const = default;
  };
  static Key keyOf(const SampleRow& s);
  bool near(DateTime t) const;
  void read(ImportSink& sink);

  std::int64_t process_ = -1;
  DateTime start_;
  std::optional<DateTime> newest_;
  QList<Key> storedAtNewest_;  // the stored samples at the newest time
  QList<Key> metAtNewest_;     // the samples this import met there
};

}  // namespace registration
