#pragma once

#include <QByteArray>
#include <atomic>

#include "store/registration/importsink.h"
#include "store/registration/importstate.h"
#include "store/registration/ringimport.h"

namespace registration {

// The older model ("tdz6000") records in 264-byte pages that arrive one at a
// time during a download; each is imported at once.
namespace page {
constexpr int kSize = 264;
constexpr int kBitsOlderModel = 0xB8;  // bit 3 and bits 4-7 = 11: days:hours:minutes times
}  // namespace page

struct PageContext {
  int controller = 0;
  bool thawingMode = false;  // station option: thawing with this model
  const std::atomic<bool>* interrupt = nullptr;
};

// 0, or 301 when something could not be stored (the page is then only
// partly stored).
int importPage(ImportSink& sink, const QByteArray& page, DuplicateRule rule, const PageContext& ctx,
               ImportState& state);

// The days:hours:minutes form of the older model's time fields: a duration
// kept as a time of day whose hours are days (at most 23), minutes are hours
// and seconds are minutes.
std::int64_t toDaysHoursMinutes(std::int64_t durationMs);
std::int64_t fromDaysHoursMinutes(std::int64_t fieldMs);

}  // namespace registration
