// The sound device of the machine, as the tune player's output.
#pragma once

#include <memory>

#include "console/sound/sound_output.h"

namespace platform {

// Opens the system's playback device, ready for writing: the PulseAudio-
// protocol server that answers (PulseAudio, or PipeWire's pipewire-pulse)
// spoken to natively, else ALSA's default device; none when neither opens,
// or when the game was built without either library. Each call looks
// afresh, so that a server started after the game is found. A device routed
// somewhere that stalls can keep this from ever returning.
std::unique_ptr<sound::SoundOutput> openSoundDevice();

}  // namespace platform
