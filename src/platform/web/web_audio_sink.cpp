// Web Audio through the page's bridge functions.
#include "platform/web/web_audio_sink.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "platform/web/page_bridge.h"

namespace platform {

unsigned WebAudioSink::open() {
  const int rate = audioOpen();
  return rate > 0 ? static_cast<unsigned>(rate) : 0U;
}

double WebAudioSink::now() {
  return audioTime();
}

void WebAudioSink::schedule(std::span<const std::int16_t> samples, unsigned rate, double when) {
  audioSchedule(samples.data(), static_cast<int>(samples.size()), static_cast<int>(rate), when);
}

void WebAudioSink::silence() {
  audioSilence();
}

void WebAudioSink::sleep(double seconds) {
  // Whole milliseconds, at least one, so that the wait always yields.
  pageSleep(static_cast<int>(std::ceil(seconds * 1000.0)) + 1);
}

}  // namespace platform
