// The tune player proper: reads tunes on the program's thread, queues their
// parts, and plays them on its own thread through a sound output. The thread
// starts at the first tune, so that a program that plays none never has it.
//
// Durations are in ticks until the generator turns them into samples at the
// output's rate; see synth.h.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "console/sound/clock.h"
#include "console/sound/sound_output.h"
#include "console/sound/thread_starter.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_player.h"
#include "console/sound/tune_queue.h"

namespace sound {

class QueuedTunePlayer final : public TunePlayer {
 public:
  // Plays on output, which stands by once nothing has sounded for
  // standByAfter after a tune; the queue's waits and the stand-by go by
  // clock. The playback thread is started by startThread at the first tune;
  // while none can be made, tunes are neither heard nor waited for, and
  // the next tune tries again.
  explicit QueuedTunePlayer(std::unique_ptr<SoundOutput> output,
                            WaitingClock& clock = steadyClock(),
                            std::chrono::milliseconds standByAfter = defaultStandByAfter,
                            ThreadStarter startThread = plainThread);
  ~QueuedTunePlayer() override;
  QueuedTunePlayer(const QueuedTunePlayer&) = delete;
  QueuedTunePlayer& operator=(const QueuedTunePlayer&) = delete;

  void playTune(std::string_view tune) override;

  // The end action: while the player lives, empties the queue and silences
  // the output: what the output already holds (at most its buffer) plays
  // out, the tone ramps to zero within about a millisecond, and the action
  // returns once that has been heard, after silenceLimit at the latest.
  // After the player's end, nothing.
  std::function<void()> endAction() override;

  // How long the end action waits for playback to confirm the silence.
  static constexpr std::chrono::milliseconds silenceLimit{250};
  // How long the output stays ready after the last tune has been written:
  // a second, for a player who picks wrongly again soon; an open stream
  // into a sound server keeps its library's thread waking meanwhile, and
  // opening it again at the next tune costs a couple of milliseconds.
  static constexpr std::chrono::milliseconds defaultStandByAfter{1000};

 private:
  friend struct TestPeer;  // the tests' access (tests/support/sound_test_peer.h)

  void play();

  std::shared_ptr<TuneQueue> queue_;
  std::unique_ptr<SoundOutput> output_;
  std::chrono::milliseconds standByAfter_;
  ThreadStarter startThread_;
  TuneSettings settings_;
  std::vector<TunePart> parts_;  // reused by every playTune
  std::thread thread_;
};

}  // namespace sound
