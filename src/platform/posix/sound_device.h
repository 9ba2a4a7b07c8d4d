// The sound device of the machine, as the tune player's output.
#pragma once

#include <memory>

#include "console/sound/sound_output.h"

namespace platform {

// The system's default playback device; none when there is none, or when
// the game was built without a sound library.
std::unique_ptr<sound::SoundOutput> openSoundDevice();

}  // namespace platform
