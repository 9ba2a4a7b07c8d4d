// The tune player of the browser: no thread. Each tune's parts are rendered
// at once, with the synthesis of console/sound, and scheduled on the audio
// clock right after what is already scheduled, so that a tune queued while
// another sounds follows on the next sample and continues its epoch (its
// part boundaries run on from the same tick total, as the native player's
// do). The queue's rule (at most
// TuneQueue::capacity parts waiting behind the sounding one) is kept by
// sleeping until the audio clock has played enough parts to make room.
//
// Times are in samples of the output's rate on the audio clock, counted from
// the clock's zero.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_player.h"

namespace platform {

// Where the web player sends its samples: Web Audio in the page, a recording
// in the tests.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Readies the output; its sample rate, or 0 when there is no sound.
  virtual unsigned open() = 0;
  // Seconds on the output's clock.
  virtual double now() = 0;
  // Plays samples from when, in seconds on the output's clock.
  virtual void schedule(std::span<const std::int16_t> samples, unsigned rate, double when) = 0;
  // Stops everything scheduled at once.
  virtual void silence() = 0;
  // Lets at least seconds pass on the output's clock, giving the page its thread.
  virtual void sleep(double seconds) = 0;
};

class WebTunePlayer final : public sound::TunePlayer {
 public:
  explicit WebTunePlayer(AudioSink& sink) : sink_(sink) {}

  void playTune(std::string_view tune) override;
  // The end action: silences at once, forgetting what was scheduled.
  std::function<void()> endAction();

  const sound::TuneSettings& settings() const { return settings_; }
  // Parts scheduled that have not begun to sound at the output's clock now.
  std::size_t waitingParts();

 private:
  std::uint64_t sampleNow(unsigned rate);
  void sleepUntil(std::uint64_t sample, unsigned rate);

  AudioSink& sink_;
  sound::TuneSettings settings_;
  std::vector<sound::TunePart> parts_;
  unsigned rate_ = 0;
  std::optional<sound::Synth> synth_;     // at rate_, kept from tune to tune
  std::uint64_t scheduledEnd_ = 0;        // where the last scheduled tune ends
  std::uint64_t epochStart_ = 0;          // where the epoch of the last tune began
  std::uint64_t epochTicks_ = 0;          // ticks scheduled since then
  std::deque<std::uint64_t> partStarts_;  // of the parts that may not have begun yet
};

}  // namespace platform
