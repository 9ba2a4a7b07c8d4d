// The entry point: the real console on the terminal and the system's clocks,
// the mouse driver over the terminal's mouse reporting and the tune player on
// the sound device, then the program's main flow, which never returns.
#include <string>
#include <vector>

#include "console/console.h"
#include "game/services.h"
#include "mouse/mouse_driver.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_tune_player.h"
#include "platform/posix/system_clock.h"
#include "screens/start_up.h"

int main(int argc, char* argv[]) {
  platform::PosixTerminal terminal;
  platform::SystemClock clock;
  console::Console console(terminal, clock, std::vector<std::string>(argv + 1, argv + argc));
  mouse::MouseDriver mouse(console);
  const auto tunes = platform::makeTunePlayer();
  // Every way out of the program silences the tunes first.
  console.registerEndAction(tunes->endAction());
  game::Services io{console, mouse, *tunes};
  screens::startUp(io);
}
