// The tune player: the program's side queues parts, the playback thread
// renders them block by block and writes them to the output.
#include "console/sound/queued_tune_player.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "console/sound/clock.h"
#include "console/sound/playback.h"
#include "console/sound/sound_output.h"
#include "console/sound/thread_starter.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_queue.h"

namespace sound {

QueuedTunePlayer::QueuedTunePlayer(std::unique_ptr<SoundOutput> output, WaitingClock& clock,
                                   std::chrono::milliseconds standByAfter,
                                   ThreadStarter startThread)
    : queue_(std::make_shared<TuneQueue>(clock)),
      output_(std::move(output)),
      standByAfter_(standByAfter),
      startThread_(std::move(startThread)) {
  parts_.reserve(64);
}

QueuedTunePlayer::~QueuedTunePlayer() {
  queue_->shutDown();
  if (thread_.joinable()) thread_.join();
}

void QueuedTunePlayer::playTune(std::string_view tune) {
  parts_.clear();
  readTune(tune, settings_, parts_);
  if (!parts_.empty() && !thread_.joinable()) {
    try {
      thread_ = startThread_([this] { play(); });
    } catch (const std::system_error&) {
      return;  // no thread to play it (the process is at its limit): silent
    }
  }
  queue_->append(parts_);
  if (!settings_.background) queue_->waitUntilPlayedOut();
}

std::function<void()> QueuedTunePlayer::endAction() {
  return [queue = std::weak_ptr<TuneQueue>(queue_)] {
    if (const auto alive = queue.lock()) alive->cut(silenceLimit);
  };
}

void QueuedTunePlayer::play() {
  Playback playback(*output_);
  TuneQueue& queue = *queue_;
  const auto interrupted = [&queue] { return queue.interrupted(); };
  while (queue.waitForWork()) {
    if (playback.play(queue, interrupted)) {
      queue.playedOut();
    } else {
      queue.cutDone();
    }
    // The one timed wait: once nothing has sounded for standByAfter_, the
    // output lets go of the device, and playback waits for the next tune
    // without a timeout.
    if (!queue.waitForWorkWithin(standByAfter_)) output_->standBy();
  }
}

}  // namespace sound
