// Web Audio through the audio context's port.
#include "platform/web/audio/web_audio_sink.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "console/sound/clock.h"
#include "platform/web/audio/audio_port.h"

namespace platform {

WebAudioSink::WebAudioSink(std::unique_ptr<AudioPort> context) : context_(std::move(context)) {}

unsigned WebAudioSink::rate() const {
  const int rate = context_->rate();
  return rate > 0 ? static_cast<unsigned>(rate) : 0U;
}

void WebAudioSink::write(std::span<const std::int16_t> samples) {
  if (pending_.empty()) {
    // A tune begins: a context at rest must run to play it.
    context_->start();
    pendingRate_ = rate();
    pendingStart_ = std::max(scheduledEnd_, context_->time());
  }
  pending_.insert(pending_.end(), samples.begin(), samples.end());
}

void WebAudioSink::idle() {
  if (pending_.empty() || pendingRate_ == 0) return;
  context_->schedule(pending_, static_cast<int>(pendingRate_), pendingStart_);
  scheduledEnd_ = pendingStart_ + static_cast<double>(pending_.size()) / pendingRate_;
  pending_.clear();
}

bool WebAudioSink::sounding() const {
  return !pending_.empty() || scheduledEnd_ > context_->time();
}

void WebAudioSink::drain() {
  context_->silence();
  pending_.clear();
  scheduledEnd_ = 0.0;
}

sound::Clock::Time WebAudioSink::now() {
  return std::chrono::duration_cast<Time>(std::chrono::duration<double>(context_->time()));
}

void WebAudioSink::sleepUntil(Time t) {
  if (!context_->running()) return;
  const Time left = t - now();
  if (left <= Time(0)) return;
  // Whole milliseconds, at least one, so that the wait always yields.
  context_->sleep(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()) + 1);
}

}  // namespace platform
