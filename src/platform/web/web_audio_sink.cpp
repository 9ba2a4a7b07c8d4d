// Web Audio through the page's bridge functions.
#include "platform/web/web_audio_sink.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>

#include "console/sound/clock.h"
#include "platform/web/page_bridge.h"

namespace platform {

double WebAudioSink::seconds() const {
  return audioTime();
}

// Sets rate_, which nothing else does: until a call here finds a positive rate, rate() gives 0 and
// idle() schedules nothing.
bool WebAudioSink::failed() const {
  const int rate = audioOpen();
  rate_ = rate > 0 ? static_cast<unsigned>(rate) : 0U;
  return rate_ == 0;
}

void WebAudioSink::write(std::span<const std::int16_t> samples) {
  // Only the first write after an idle fixes the start: with scheduledEnd_ at 5.0, a clock at 4.2
  // gives 5.0 and one at 6.0 gives 6.0.
  if (pending_.empty()) pendingStart_ = std::max(scheduledEnd_, seconds());
  pending_.insert(pending_.end(), samples.begin(), samples.end());
}

void WebAudioSink::idle() {
  // At rate 0 the samples stay pending, and the division below is never reached.
  if (pending_.empty() || rate_ == 0) return;
  audioSchedule(pending_.data(), static_cast<int>(pending_.size()), static_cast<int>(rate_),
                pendingStart_);
  // 4096 samples at 48000 move the end on by about 0.085 s.
  scheduledEnd_ = pendingStart_ + static_cast<double>(pending_.size()) / rate_;
  pending_.clear();
}

bool WebAudioSink::sounding() const {
  return !pending_.empty() || scheduledEnd_ > seconds();
}

void WebAudioSink::drain() {
  audioSilence();
  pending_.clear();
  // Otherwise sounding() could stay true and the next write start after the silenced samples' end.
  scheduledEnd_ = 0.0;
}

sound::Clock::Time WebAudioSink::now() {
  return std::chrono::duration_cast<Time>(std::chrono::duration<double>(seconds()));
}

void WebAudioSink::sleepUntil(Time t) {
  if (!audioRunning()) return;
  const Time left = t - now();
  if (left <= Time(0)) return;
  // Whole milliseconds, at least one, so that the wait always yields.
  pageSleep(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()) + 1);
}

}  // namespace platform
