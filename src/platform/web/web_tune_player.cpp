// The browser's tune player on the page's Web Audio: the audio context's
// port over the page's bridge functions, and the sink on it.
#include "platform/web/web_tune_player.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "console/sound/clock.h"
#include "console/sound/scheduled_tune_player.h"
#include "platform/web/audio/audio_port.h"
#include "platform/web/audio/web_audio_sink.h"
#include "platform/web/page_bridge.h"

namespace platform {

namespace {

class PageAudio final : public AudioPort {
 public:
  int rate() const override { return audioRate(); }
  bool running() const override { return audioRunning(); }
  double time() const override { return audioTime(); }
  void start() override { audioStart(); }
  void schedule(std::span<const std::int16_t> samples, int rate, double when) override {
    audioSchedule(samples.data(), static_cast<int>(samples.size()), rate, when);
  }
  void silence() override { audioSilence(); }
  void sleep(int milliseconds) override { pageSleep(milliseconds); }
};

}  // namespace

std::unique_ptr<sound::ScheduledTunePlayer> makeTunePlayer() {
  auto audio = std::make_unique<WebAudioSink>(std::make_unique<PageAudio>());
  sound::Clock& clock = *audio;
  return std::make_unique<sound::ScheduledTunePlayer>(std::move(audio), clock);
}

}  // namespace platform
