// The sound device through ALSA: the `default` PCM, which on today's desktops
// routes to PipeWire or PulseAudio. Frames are mono signed 16-bit.
#pragma once

#include <memory>

#include "console/sound/sound_output.h"

namespace platform {

// Opens the device for playback at about sound::playbackRate in periods of
// about sound::playbackPeriodFrames, a buffer of about four periods,
// starting once the buffer is full; none when it cannot be opened, or
// libasound (loaded by the first call, for the life of the program) cannot
// be. ALSA's own messages are silenced first: they would land on standard
// error, that is in the middle of the game's screen.
std::unique_ptr<sound::SoundOutput> openAlsaOutput(const char* device = "default");

}  // namespace platform
