// The tune player on the guarded sound device, its threads set up for
// signals, its time the running clock (running_clock.h).
#include "platform/posix/posix_tune_player.h"

#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "console/sound/guarded_output.h"
#include "console/sound/queued_tune_player.h"
#include "platform/posix/running_clock.h"
#include "platform/posix/signal_mask.h"
#include "platform/posix/signal_stack.h"
#include "platform/posix/sound_device.h"

namespace platform {

namespace {

// The one way the sound threads start, playback's and each device's: a
// thread inherits the mask of the thread that starts it, so the signals are
// blocked around the start, whatever the starting thread's own mask; the
// threads the sound libraries start from a device's thread inherit it too.
std::thread startSoundThread(std::function<void()> body) {
  const AsyncSignalsBlocked blocked;
  return std::thread([body = std::move(body)] {
    setUpAlternateStack();
    body();
  });
}

}  // namespace

std::unique_ptr<sound::QueuedTunePlayer> makeTunePlayer() {
  return std::make_unique<sound::QueuedTunePlayer>(
      std::make_unique<sound::GuardedOutput>(openSoundDevice, startSoundThread, runningClock()),
      runningClock(), sound::QueuedTunePlayer::defaultStandByAfter, startSoundThread);
}

}  // namespace platform
