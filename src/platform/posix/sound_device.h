// The sound device of the machine, as the tune player's output.
#pragma once

#include <memory>

#include "console/sound/sound_output.h"

namespace platform {

// Opens the system's default playback device, ready for writing; none when
// there is none, or when the game was built without a sound library. A
// device routed somewhere that stalls can keep this from ever returning.
std::unique_ptr<sound::SoundOutput> openSoundDevice();

}  // namespace platform
