// The system clock: CLOCK_REALTIME and the local time zone once, the steady
// clock after that, so that the time of day never jumps while the game runs.
#include "platform/posix/system_clock.h"

#include <time.h>

#include <chrono>

namespace platform {

// The time of day is read through time_t, whose 32 bits end in January
// 2038; a 32-bit system builds with a 64-bit one (CMakeLists.txt).
static_assert(sizeof(time_t) >= 8, "time_t must have 64 bits: build with -D_TIME_BITS=64");

namespace {
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

SystemClock::SystemClock() : monotonicAtStart_(steadySeconds()) {
  // CLOCK_REALTIME always exists, so the clock cannot fail; a time that
  // localtime_r cannot convert leaves local at zero, midnight.
  timespec now{};
  (void)::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  (void)::localtime_r(&now.tv_sec, &local);
  timeOfDayAtStart_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                      static_cast<double>(now.tv_nsec) / 1e9;
}

double SystemClock::monotonicSeconds() {
  return steadySeconds();
}

double SystemClock::localSecondsSinceMidnight() {
  return timeOfDayAtStart_ + (steadySeconds() - monotonicAtStart_);
}

}  // namespace platform
