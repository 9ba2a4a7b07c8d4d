// Built instead of the ALSA output when the game is built without it: there
// is no device, and the tune player keeps its timing on the silent output.
#include <memory>

#include "console/sound/sound_output.h"
#include "platform/posix/sound_device.h"

namespace platform {

std::unique_ptr<sound::SoundOutput> openSoundDevice() {
  return nullptr;
}

}  // namespace platform
