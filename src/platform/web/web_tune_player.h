// The browser's tune player: the thread-less player of the sound layer on
// Web Audio, which plays by the audio context's clock.
#pragma once

#include <memory>

#include "console/sound/scheduled_tune_player.h"

namespace platform {

std::unique_ptr<sound::ScheduledTunePlayer> makeTunePlayer();

}  // namespace platform
