// The sound device through the PulseAudio protocol, spoken natively: the
// desktop's own server, PulseAudio or PipeWire's pipewire-pulse. Frames are
// mono signed 16-bit at sound::playbackRate.
#pragma once

#include <memory>

#include "console/sound/sound_output.h"

namespace platform {

// Connects to the PulseAudio-protocol server the environment names (or the
// user's own), never starting one, and opens a playback stream at
// sound::playbackRate with a buffer of four periods of
// sound::playbackPeriodFrames, starting once it is full; none when no server
// answers, or libpulse (loaded by the first call, for the life of the
// program) cannot be. The library's own thread inherits the calling
// thread's signal mask.
std::unique_ptr<sound::SoundOutput> openPulseOutput();

}  // namespace platform
