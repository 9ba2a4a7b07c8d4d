// The sound device, looked for afresh at each open in the order a desktop
// wants: its sound server spoken to natively, when one answers; else ALSA's
// default device; else none. Each is built where its headers were found.
#include "platform/posix/sound_device.h"

#include <memory>

#include "console/sound/sound_output.h"

#ifdef QUARNDELLIX_WITH_ALSA
#include "platform/posix/alsa_output.h"
#endif
#ifdef QUARNDELLIX_WITH_PULSE
#include "platform/posix/pulse_output.h"
#endif

namespace platform {

std::unique_ptr<sound::SoundOutput> openSoundDevice() {
#ifdef QUARNDELLIX_WITH_PULSE
  if (auto native = openPulseOutput()) return native;
#endif
#ifdef QUARNDELLIX_WITH_ALSA
  return openAlsaOutput();
#else
  return nullptr;
#endif
}

}  // namespace platform
