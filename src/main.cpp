// The entry point: the real console on the terminal and the system's clocks,
// the mouse driver over the terminal's mouse reporting and the tune player on
// the sound device, then the program's main flow, which never returns.
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/sound/guarded_output.h"
#include "console/sound/queued_tune_player.h"
#include "game/services.h"
#include "mouse/mouse_driver.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/signal_mask.h"
#include "platform/posix/signal_stack.h"
#include "platform/posix/sound_device.h"
#include "platform/posix/system_clock.h"
#include "screens/start_up.h"

int main(int argc, char* argv[]) {
  platform::PosixTerminal terminal;
  platform::SystemClock clock;
  console::Console console(terminal, clock, std::vector<std::string>(argv + 1, argv + argc));
  mouse::MouseDriver mouse(console);
  // The playback thread starts with every asynchronous signal blocked, so
  // that resize, continue and the ending signals land on this thread, whose
  // wait for input they must end; the device's thread, which playback starts
  // at the first tune, inherits that. A fault on either still gives the
  // terminal back, on a stack of its own. The device opens at the first
  // tune, and one that stalls is given up for the silent output, so that
  // sound never holds up the game.
  sound::QueuedTunePlayer tunes = [] {
    const platform::AsyncSignalsBlocked blocked;
    return sound::QueuedTunePlayer(std::make_unique<sound::GuardedOutput>(
                                       platform::openSoundDevice, platform::setUpAlternateStack),
                                   sound::QueuedTunePlayer::defaultStandByAfter,
                                   platform::setUpAlternateStack);
  }();
  // Every way out of the program silences the tunes first.
  console.registerEndAction(tunes.endAction());
  game::Services io{console, mouse, tunes};
  screens::startUp(io);
}
