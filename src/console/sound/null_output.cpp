// The null output's pacing.
#include "console/sound/null_output.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/sound/clock.h"

namespace sound {

// A rate of 0 becomes 1, since write divides by it.
NullOutput::NullOutput(Clock& clock, unsigned rate, std::size_t periodFrames)
    : clock_(clock), rate_(rate == 0 ? 1 : rate), periodFrames_(periodFrames) {}

void NullOutput::write(std::span<const std::int16_t> samples) {
  if (!running_) {
    running_ = true;
    start_ = clock_.now();
    frames_ = 0;
  }
  frames_ += samples.size();
  // Whole seconds and the remainder are scaled apart, so that a long run's frame count times a
  // billion does not overflow; 512 frames at 48000 give 10666666 ns.
  const auto offset = std::chrono::nanoseconds(static_cast<std::int64_t>(
      frames_ / rate_ * 1000000000ull + frames_ % rate_ * 1000000000ull / rate_));
  clock_.sleepUntil(start_ + offset);
}

}  // namespace sound
