// The system clock against the C library's own reading of the local time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/posix/posix_terminal.h"
#include "platform/posix/system_clock.h"

namespace platform {
namespace {

double localSecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

TEST(SystemClock, GivesTheLocalTimeOfDayCarriedOnTheSteadyClock) {
  SystemClock clock;
  const double expected = localSecondsNow();
  const double got = clock.localSecondsSinceMidnight();
  // Across midnight between the two readings the figures differ by a day.
  const double difference = std::fmod(std::fabs(got - expected), 86400.0);
  EXPECT_LT(std::min(difference, 86400.0 - difference), 1.0) << got << " vs " << expected;
  const double a = clock.monotonicSeconds();
  const double b = clock.monotonicSeconds();
  EXPECT_LE(a, b);
  EXPECT_GE(clock.localSecondsSinceMidnight(), got);
}

}  // namespace
}  // namespace platform
