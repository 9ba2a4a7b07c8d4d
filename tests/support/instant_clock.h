// A pacing clock that is always at the deadline it was asked to wait for, so
// the null output plays as fast as it can; the playback thread calls it and
// the test or benchmark reads it afterwards.
#pragma once

#include <atomic>
#include <chrono>

#include "console/sound/null_output.h"

namespace fakes {

class InstantClock final : public sound::PacingClock {
 public:
  explicit InstantClock(std::chrono::nanoseconds start = std::chrono::nanoseconds(0))
      : now_(start) {}
  std::chrono::nanoseconds now() override { return now_.load(); }
  void sleepUntil(std::chrono::nanoseconds t) override {
    if (t > now_.load()) now_.store(t);
  }

 private:
  std::atomic<std::chrono::nanoseconds> now_;
};

}  // namespace fakes
