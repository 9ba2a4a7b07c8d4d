// The tune player on the guarded sound device, its threads set up for signals.
#include "platform/posix/posix_tune_player.h"

#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "console/sound/clock.h"
#include "console/sound/guarded_output.h"
#include "console/sound/queued_tune_player.h"
#include "platform/posix/signal_mask.h"
#include "platform/posix/signal_stack.h"
#include "platform/posix/sound_device.h"

namespace platform {

std::unique_ptr<sound::QueuedTunePlayer> makeTunePlayer() {
  // A thread inherits the mask of the thread that starts it: the device's
  // threads, started by playback, inherit this one.
  auto startThread = [](std::function<void()> body) {
    const AsyncSignalsBlocked blocked;
    return std::thread([body = std::move(body)] {
      setUpAlternateStack();
      body();
    });
  };
  return std::make_unique<sound::QueuedTunePlayer>(
      std::make_unique<sound::GuardedOutput>(openSoundDevice, setUpAlternateStack),
      sound::steadyClock(), sound::QueuedTunePlayer::defaultStandByAfter, startThread);
}

}  // namespace platform
