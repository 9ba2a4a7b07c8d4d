// The tune player of a POSIX system: the playback thread on the sound device
// behind its guard.
#pragma once

#include <memory>

#include "console/sound/queued_tune_player.h"

namespace platform {

// The playback thread, started at the first tune, and the device's threads
// it starts, take no asynchronous signal, so that resize, continue and the
// ending signals land on the program's thread, whose wait for input they
// must end; a fault on any of them still gives the terminal back, on a stack
// of its own. The device opens at the first tune, and one that stalls is
// given up for the silent output, so that sound never holds up the game.
std::unique_ptr<sound::QueuedTunePlayer> makeTunePlayer();

}  // namespace platform
