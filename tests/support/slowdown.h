#pragma once

// How many times slower than a plain build this build may run, for the
// deadlines that guard against a hang: ThreadSanitizer runs code 5 to 15
// times slower, AddressSanitizer with UndefinedBehaviorSanitizer 2 to 3
// times. A deadline is a hang guard, never a measure of speed, so it takes
// the worst of each range.

namespace soundtest {

#if defined(__SANITIZE_THREAD__)
inline constexpr unsigned kSlowdown = 15;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr unsigned kSlowdown = 3;
#else
inline constexpr unsigned kSlowdown = 1;
#endif

}  // namespace soundtest
