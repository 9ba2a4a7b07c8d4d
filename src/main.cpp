// The entry point: the real console on the terminal and the system's clocks,
// the mouse driver over the terminal's mouse reporting and the tune player on
// the sound device, then the program's main flow, which never returns.
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/posix_terminal.h"
#include "console/tune_player.h"
#include "game/game_state.h"
#include "mouse/mouse_driver.h"
#include "screens/start_up.h"

int main(int argc, char* argv[]) {
  console::PosixTerminal terminal;
  console::SystemClock clock;
  console::Console console(terminal, clock, std::vector<std::string>(argv + 1, argv + argc));
  mouse::MouseDriver mouse(console);
  const std::unique_ptr<console::TunePlayer> tunes = console::makeTunePlayer(console);
  game::Services io{console, mouse, *tunes};
  screens::startUp(io);
}
