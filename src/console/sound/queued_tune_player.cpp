// The tune player: the program's side queues parts, the playback thread
// renders them block by block and writes them to the output.
#include "console/sound/queued_tune_player.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "console/sound/sound_output.h"
#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_queue.h"

namespace sound {

QueuedTunePlayer::QueuedTunePlayer(std::unique_ptr<SoundOutput> output,
                                   std::chrono::milliseconds standByAfter,
                                   std::function<void()> onThreadStart)
    : queue_(std::make_shared<TuneQueue>()),
      output_(std::move(output)),
      standByAfter_(standByAfter) {
  parts_.reserve(64);
  thread_ = std::thread([this, onStart = std::move(onThreadStart)] {
    if (onStart) onStart();
    play();
  });
}

QueuedTunePlayer::~QueuedTunePlayer() {
  queue_->shutDown();
  thread_.join();
}

void QueuedTunePlayer::playTune(std::string_view tune) {
  parts_.clear();
  readTune(tune, settings_, parts_);
  queue_->append(parts_);
  if (!settings_.background) queue_->waitUntilPlayedOut();
}

std::function<void()> QueuedTunePlayer::endAction() const {
  return [queue = std::weak_ptr<TuneQueue>(queue_)] {
    if (const auto alive = queue.lock()) alive->cut(silenceLimit);
  };
}

void QueuedTunePlayer::play() {
  Synth synth(output_->rate());
  std::vector<std::int16_t> block(output_->periodFrames() == 0 ? 512 : output_->periodFrames());
  TuneQueue& queue = *queue_;
  while (queue.waitForWork()) {
    playWhatWaits(synth, block);
    // The one timed wait: once nothing has sounded for standByAfter_, the
    // output lets go of the device, and playback waits for the next tune
    // without a timeout.
    if (!queue.waitForWorkWithin(standByAfter_)) output_->standBy();
  }
}

void QueuedTunePlayer::playWhatWaits(Synth& synth, std::vector<std::int16_t>& block) {
  TuneQueue& queue = *queue_;
  // A tune that comes while the one before is still being heard follows it
  // on the next sample; once the output has played out, playback was idle.
  if (!output_->sounding()) synth.restartEpoch();
  // Up to the end of the last part and no further, so that nothing stands
  // between it and a tune that comes later.
  const auto renderAndWrite = [&] {
    const std::size_t filled = synth.render(block, queue);
    if (filled > 0) output_->write(std::span(block).first(filled));
  };
  while (!queue.interrupted()) {
    renderAndWrite();
    if (!synth.active()) break;
  }
  if (queue.interrupted()) {
    // What the output holds plays out, and then the tone ramps down rather
    // than stepping to zero, which would click.
    synth.cut();
    while (synth.active()) renderAndWrite();
    output_->drain();
    queue.cutDone();
  } else {
    output_->idle();
    queue.playedOut();
  }
}

}  // namespace sound
