/*
 * Maps a controller id to whether it was identified and its type text, taking the mutex for the
 * whole of each call.
 */
#include "link/identitycache.h"

#include "common/pstring.h"
#include "link/controllertypes.h"

namespace kwzlink {

IdentityCache::Entry IdentityCache::entry(int controllerId) const {
  QMutexLocker lock(&mutex_);
  // An unknown id yields a default Entry: not identified, with an empty text.
  return entries_.value(controllerId);
}

void IdentityCache::mark(int controllerId, const QString& typeText) {
  QMutexLocker lock(&mutex_);
  entries_[controllerId] = Entry{true, pstring::fit(typeText, kTypeTextCapacity)};
}

void IdentityCache::forget(int controllerId) {
  QMutexLocker lock(&mutex_);
  auto it = entries_.find(controllerId);
  // An unknown id is left absent, and the type text stays.
  if (it != entries_.end()) it->identified = false;
}

void IdentityCache::clear() {
  QMutexLocker lock(&mutex_);
  entries_.clear();
}

}  // namespace kwzlink
