// The tune player proper: reads tunes on the program's thread, queues their
// parts, and plays them on its own thread through a sound output.
//
// Durations are in ticks until the generator turns them into samples at the
// output's rate; see synth.h.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "console/sound/sound_output.h"
#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_player.h"
#include "console/sound/tune_queue.h"

namespace sound {

class QueuedTunePlayer final : public TunePlayer {
 public:
  // Starts the playback thread on output, which stands by once nothing has
  // sounded for standByAfter after a tune. The thread runs onThreadStart
  // first, when there is one, before it touches the output.
  explicit QueuedTunePlayer(std::unique_ptr<SoundOutput> output,
                            std::chrono::milliseconds standByAfter = defaultStandByAfter,
                            std::function<void()> onThreadStart = {});
  ~QueuedTunePlayer() override;
  QueuedTunePlayer(const QueuedTunePlayer&) = delete;
  QueuedTunePlayer& operator=(const QueuedTunePlayer&) = delete;

  void playTune(std::string_view tune) override;

  // The end action: while the player lives, empties the queue and silences
  // the output: what the output already holds (at most its buffer) plays
  // out, the tone ramps to zero within about a millisecond, and the action
  // returns once that has been heard, after silenceLimit at the latest.
  // After the player's end, nothing.
  std::function<void()> endAction() const;

  const TuneSettings& settings() const { return settings_; }
  TuneQueue& queue() { return *queue_; }
  SoundOutput& output() { return *output_; }

  // How long the end action waits for playback to confirm the silence.
  static constexpr std::chrono::milliseconds silenceLimit{250};
  // How long the output stays ready after the last tune: long enough that a
  // player picking wrongly again and again keeps it open.
  static constexpr std::chrono::milliseconds defaultStandByAfter{3000};

 private:
  void play();
  // Plays the parts that wait until the queue runs empty or a cut comes.
  void playWhatWaits(Synth& synth, std::vector<std::int16_t>& block);

  std::shared_ptr<TuneQueue> queue_;
  std::unique_ptr<SoundOutput> output_;
  std::chrono::milliseconds standByAfter_;
  TuneSettings settings_;
  std::vector<TunePart> parts_;  // reused by every playTune
  std::thread thread_;
};

}  // namespace sound
