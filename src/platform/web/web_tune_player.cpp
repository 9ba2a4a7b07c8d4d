// The browser's tune player on the page's Web Audio.
#include "platform/web/web_tune_player.h"

#include <memory>
#include <utility>

#include "console/sound/clock.h"
#include "console/sound/scheduled_tune_player.h"
#include "platform/web/web_audio_sink.h"

namespace platform {

std::unique_ptr<sound::ScheduledTunePlayer> makeTunePlayer() {
  auto audio = std::make_unique<WebAudioSink>();
  sound::Clock& clock = *audio;
  return std::make_unique<sound::ScheduledTunePlayer>(std::move(audio), clock);
}

}  // namespace platform
