// Web Audio in the page, as the browser tune player's output and clock:
// whatever playback writes between two idles is one buffer, started on the
// audio clock right after what is scheduled, or now when that has played
// out. Nothing here waits for the audio context: a context that has not
// started (the page asks it to) is a clock that stands still, and what is
// scheduled on it sounds once it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/sound/clock.h"
#include "console/sound/sound_output.h"

namespace platform {

class WebAudioSink final : public sound::SoundOutput, public sound::Clock {
 public:
  // The output's side.
  unsigned rate() const override { return rate_; }
  std::size_t periodFrames() const override { return 4096; }
  void write(std::span<const std::int16_t> samples) override;
  void idle() override;
  bool sounding() const override;
  void drain() override;
  void standBy() override {}
  // There is no audio context yet (before the first key or click), or it
  // is closed; asks a context that is not running to start.
  bool failed() const override;

  // The clock's side: the audio context's.
  Time now() override;
  // Gives the page its thread until t; returns at once while the context
  // is not running, as its clock does not move then.
  void sleepUntil(Time t) override;

 private:
  double seconds() const;

  mutable unsigned rate_ = 0;
  std::vector<std::int16_t> pending_;  // written since the last idle
  double pendingStart_ = 0.0;          // where they start, in seconds on the audio clock
  double scheduledEnd_ = 0.0;          // where what is scheduled ends, in seconds
};

}  // namespace platform
