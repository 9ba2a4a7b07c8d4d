// The web tune player: rendering whole tunes, scheduling them end to end,
// and sleeping for room in the queue.
#include "platform/web/web_tune_player.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_queue.h"

namespace platform {

std::uint64_t WebTunePlayer::sampleNow(unsigned rate) {
  const double seconds = std::max(0.0, sink_.now());
  return static_cast<std::uint64_t>(std::floor(seconds * rate));
}

void WebTunePlayer::sleepUntil(std::uint64_t sample, unsigned rate) {
  for (std::uint64_t now = sampleNow(rate); now < sample; now = sampleNow(rate)) {
    sink_.sleep(static_cast<double>(sample - now) / rate);
  }
}

std::size_t WebTunePlayer::waitingParts() {
  const std::uint64_t now = rate_ == 0 ? 0 : sampleNow(rate_);
  while (!partStarts_.empty() && partStarts_.front() <= now) partStarts_.pop_front();
  return partStarts_.size();
}

void WebTunePlayer::playTune(std::string_view tune) {
  parts_.clear();
  sound::readTune(tune, settings_, parts_);
  if (parts_.empty()) return;
  const unsigned rate = sink_.open();
  if (rate == 0) return;  // no sound: nothing to wait for either
  if (rate != rate_ || !synth_) {
    rate_ = rate;
    synth_.emplace(rate);
    scheduledEnd_ = 0;
    partStarts_.clear();
  }

  // Straight after what is scheduled, in its epoch, or now in a new one.
  const std::uint64_t now = sampleNow(rate);
  if (scheduledEnd_ <= now) {
    synth_->restartEpoch();
    epochStart_ = now;
    epochTicks_ = 0;
  }
  const std::uint64_t start = std::max(scheduledEnd_, now);
  for (const sound::TunePart& part : parts_) {
    partStarts_.push_back(epochStart_ + sound::ticksToSamples(epochTicks_, rate));
    epochTicks_ += static_cast<std::uint64_t>(part.ticks);
  }
  scheduledEnd_ = epochStart_ + sound::ticksToSamples(epochTicks_, rate);

  std::vector<std::int16_t> samples(static_cast<std::size_t>(scheduledEnd_ - start));
  sound::PartList source(parts_);
  for (std::size_t filled = 0; filled < samples.size();) {
    const std::size_t n = synth_->render(std::span(samples).subspan(filled), source);
    if (n == 0) break;
    filled += n;
  }
  sink_.schedule(samples, rate, static_cast<double>(start) / rate);

  // The queue's rule: the program goes on once no more than the queue's
  // capacity of parts wait behind the sounding one.
  while (waitingParts() > sound::TuneQueue::capacity) {
    sleepUntil(partStarts_[partStarts_.size() - sound::TuneQueue::capacity - 1], rate);
  }
  if (!settings_.background) sleepUntil(scheduledEnd_, rate);
}

std::function<void()> WebTunePlayer::endAction() {
  return [this] {
    sink_.silence();
    partStarts_.clear();
    scheduledEnd_ = 0;
    if (synth_) synth_->restartEpoch();
  };
}

}  // namespace platform
