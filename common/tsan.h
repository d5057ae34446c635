#pragma once

// Hand-offs that Qt synchronises where ThreadSanitizer cannot see it: Qt's
// own locks are futexes inside an uninstrumented library, so a message
// posted by a worker and read by the windows' thread looks like a race.
// release() before the hand-off and acquire() where it is taken tell the
// sanitizer what Qt guarantees; outside a ThreadSanitizer build they are
// nothing.
#if defined(__SANITIZE_THREAD__)
#define KWZ_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KWZ_TSAN 1
#endif
#endif

#ifdef KWZ_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace tsan {

inline void release([[maybe_unused]] const void* handoff) {
#ifdef KWZ_TSAN
  __tsan_release(const_cast<void*>(handoff));
#endif
}

inline void acquire([[maybe_unused]] const void* handoff) {
#ifdef KWZ_TSAN
  __tsan_acquire(const_cast<void*>(handoff));
#endif
}

}  // namespace tsan
