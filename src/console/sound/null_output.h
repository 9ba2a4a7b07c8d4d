// The output used when no sound device opens: hears nothing, but takes the
// samples at the pace a device would, so that the tune queue behaves the same.
//
// Paced by absolute deadlines on a monotonic clock, in nanoseconds: a write
// returns when the time of the last frame written so far has come, counted
// from the first write after a pause, so late wake-ups never add up to drift.
#pragma once

#include <chrono>
#include <cstdint>

#include "console/sound/clock.h"
#include "console/sound/sound_output.h"

namespace sound {

class NullOutput final : public SoundOutput {
 public:
  explicit NullOutput(Clock& clock = steadyClock(), unsigned rate = playbackRate,
                      std::size_t periodFrames = playbackPeriodFrames);
  NullOutput(const NullOutput&) = delete;
  NullOutput& operator=(const NullOutput&) = delete;

  unsigned rate() const override { return rate_; }
  std::size_t periodFrames() const override { return periodFrames_; }
  void write(std::span<const std::int16_t> samples) override;
  void idle() override { running_ = false; }
  // A write returns once its frames have had their time: nothing is left.
  bool sounding() const override { return false; }
  void drain() override { running_ = false; }
  void standBy() override {}

 private:
  Clock& clock_;
  unsigned rate_;
  std::size_t periodFrames_;
  bool running_ = false;
  std::chrono::nanoseconds start_{0};
  std::uint64_t frames_ = 0;  // written since start_
};

}  // namespace sound
