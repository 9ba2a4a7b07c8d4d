// What the sound tests look at and wait on inside the tune queue, the tune
// players, the generator and the guarded output, which the program itself
// never needs. Each of those classes names TestPeer a friend; nothing else
// does.
//
// The waits are at most limit of real time, whatever the queue's clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "console/sound/guarded_output.h"
#include "console/sound/queued_tune_player.h"
#include "console/sound/scheduled_tune_player.h"
#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_queue.h"

namespace sound {

struct TestPeer {
  // Parts waiting in the queue; the sounding part has already left it.
  static std::size_t size(const TuneQueue& queue) {
    const std::lock_guard lock(queue.mutex_);
    return queue.count_;
  }
  // Parts were taken and have not all been written yet.
  static bool playing(const TuneQueue& queue) {
    const std::lock_guard lock(queue.mutex_);
    return queue.playing_;
  }
  // Waits until an append is waiting for room; whether it is.
  static bool waitUntilAppendWaits(TuneQueue& queue, std::chrono::milliseconds limit) {
    std::unique_lock lock(queue.mutex_);
    return queue.changed_.wait_for(lock, limit, [&queue] { return queue.appendsWaiting_ > 0; });
  }
  // Waits until playback is interrupted (a cut, or the shutdown).
  static bool waitUntilInterrupted(TuneQueue& queue, std::chrono::milliseconds limit) {
    std::unique_lock lock(queue.mutex_);
    return queue.changed_.wait_for(lock, limit,
                                   [&queue] { return queue.cutRequested_ || queue.shutDown_; });
  }

  static TuneQueue& queue(QueuedTunePlayer& player) { return *player.queue_; }
  static const TuneSettings& settings(const QueuedTunePlayer& player) { return player.settings_; }
  // Whether the playback thread has been started.
  static bool started(const QueuedTunePlayer& player) { return player.thread_.joinable(); }

  static const TuneSettings& settings(const ScheduledTunePlayer& player) {
    return player.settings_;
  }
  // Parts written that have not begun to sound on the output's clock now.
  static std::size_t waitingParts(ScheduledTunePlayer& player) { return player.waitingParts(); }

  // How long the ramp of a cut is at most, in samples.
  static std::uint64_t rampSamples(const Synth& synth) { return synth.fadeSamples_; }

  // Whether playback goes on in silence: the device did not open, or was given up.
  static bool silent(const GuardedOutput& output) {
    return output.state_ != GuardedOutput::State::Device;
  }
};

}  // namespace sound
