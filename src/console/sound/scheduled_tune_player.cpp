// Rendering whole tunes, writing them ahead, and sleeping for room in the queue.
#include "console/sound/scheduled_tune_player.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/sound/clock.h"
#include "console/sound/playback.h"
#include "console/sound/sound_output.h"
#include "console/sound/synth.h"
#include "console/sound/tune_parser.h"
#include "console/sound/tune_queue.h"

namespace sound {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1000000000;

// The parts of one tune, each noted where the generator begins it.
class NotedParts final : public PartSource {
 public:
  NotedParts(std::vector<TunePart> parts, const Synth& synth, std::deque<std::uint64_t>& starts)
      : list_(std::move(parts)), synth_(synth), starts_(starts) {}
  std::optional<Taken> take() override {
    auto taken = list_.take();
    if (taken) starts_.push_back(synth_.position());
    return taken;
  }

 private:
  PartList list_;
  const Synth& synth_;
  std::deque<std::uint64_t>& starts_;
};

}  // namespace

ScheduledTunePlayer::ScheduledTunePlayer(std::unique_ptr<SoundOutput> output, Clock& clock)
    : output_(std::move(output)), clock_(clock) {}

std::uint64_t ScheduledTunePlayer::heardNow() {
  const Clock::Time since = clock_.now() - originTime_;
  if (since.count() <= 0) return originPosition_;
  return originPosition_ + static_cast<std::uint64_t>(since.count()) * rate_ /
                               static_cast<std::uint64_t>(nanosecondsPerSecond);
}

Clock::Time ScheduledTunePlayer::timeOf(std::uint64_t position) const {
  const std::uint64_t ahead = position - originPosition_;
  const std::uint64_t scaled = ahead * static_cast<std::uint64_t>(nanosecondsPerSecond);
  return originTime_ + Clock::Time(static_cast<std::int64_t>((scaled + rate_ - 1) / rate_));
}

void ScheduledTunePlayer::sleepUntilHeard(std::uint64_t position) {
  while (heardNow() < position) {
    const Clock::Time before = clock_.now();
    clock_.sleepUntil(timeOf(position));
    if (clock_.now() == before) return;
  }
}

std::size_t ScheduledTunePlayer::waitingParts() {
  if (rate_ == 0) return 0;
  const std::uint64_t now = heardNow();
  while (!starts_.empty() && starts_.front() <= now) starts_.pop_front();
  return starts_.size();
}

void ScheduledTunePlayer::playTune(std::string_view tune) {
  parts_.clear();
  readTune(tune, settings_, parts_);
  if (parts_.empty() || output_->failed()) return;  // no sound: nothing to wait for either
  if (!playback_ || output_->rate() != rate_) {
    rate_ = output_->rate();
    playback_.emplace(*output_);
    starts_.clear();
  }
  // What is written now is heard now, or straight after what is still heard:
  // one answer for where it is timed from and for its epoch.
  const bool followsOn = output_->sounding();
  if (!followsOn) {
    originPosition_ = playback_->synth().position();
    originTime_ = clock_.now();
  }
  NotedParts source(parts_, playback_->synth(), starts_);
  playback_->play(source, followsOn);

  // The queue's rule: the program goes on once no more than the queue's
  // capacity of parts wait behind the sounding one.
  while (waitingParts() > TuneQueue::capacity) {
    const std::uint64_t room = starts_[starts_.size() - TuneQueue::capacity - 1];
    const std::uint64_t heard = heardNow();
    sleepUntilHeard(room);
    if (heardNow() == heard) break;
  }
  if (!settings_.background) sleepUntilHeard(playback_->synth().position());
}

std::function<void()> ScheduledTunePlayer::endAction() {
  return [this] {
    output_->drain();
    starts_.clear();
  };
}

}  // namespace sound
