// Web Audio as the browser tune player's output and clock: whatever
// playback writes between two idles is one buffer, started on the audio
// clock right after what is scheduled, or now when that has played out.
// Nothing here waits for the audio context: a context that is not running
// is asked to start when a tune begins, it is a clock that stands still
// meanwhile, and what is scheduled on it sounds once it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "console/sound/clock.h"
#include "console/sound/sound_output.h"
#include "platform/web/audio/audio_port.h"

namespace platform {

class WebAudioSink final : public sound::SoundOutput, public sound::Clock {
 public:
  explicit WebAudioSink(std::unique_ptr<AudioPort> context);

  // The output's side.
  // The context's rate; 0 without one.
  unsigned rate() const override;
  std::size_t periodFrames() const override { return 4096; }
  // The first write after an idle asks the context to start.
  void write(std::span<const std::int16_t> samples) override;
  void idle() override;
  bool sounding() const override;
  void drain() override;
  void standBy() override {}
  // There is no audio context yet (before the first key or click), or it
  // is closed.
  bool failed() const override { return rate() == 0; }

  // The clock's side: the audio context's.
  Time now() override;
  // Gives the page its thread until t; returns at once while the context
  // is not running, as its clock does not move then.
  void sleepUntil(Time t) override;

 private:
  std::unique_ptr<AudioPort> context_;
  std::vector<std::int16_t> pending_;  // written since the last idle
  unsigned pendingRate_ = 0;           // the rate they were rendered at
  double pendingStart_ = 0.0;          // where they start, in seconds on the audio clock
  double scheduledEnd_ = 0.0;          // where what is scheduled ends, in seconds
};

}  // namespace platform
