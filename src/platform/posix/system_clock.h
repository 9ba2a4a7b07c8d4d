// The console's time source on POSIX: the steady clock, and the local time
// of day read once at start and carried forward on the steady clock.
#pragma once

#include "console/time_source.h"

namespace platform {

class SystemClock final : public console::TimeSource {
 public:
  SystemClock();
  double monotonicSeconds() override;
  double localSecondsSinceMidnight() override;

 private:
  double monotonicAtStart_ = 0.0;
  double timeOfDayAtStart_ = 0.0;
};

}  // namespace platform
