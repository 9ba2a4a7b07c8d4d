// The entry point: the game on the terminal and the system's clocks, its
// tunes on the sound device. Everything else is wired by screens::run, which
// never returns.
#include <string>
#include <vector>

#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_tune_player.h"
#include "platform/posix/system_clock.h"
#include "screens/start_up.h"

int main(int argc, char* argv[]) {
  platform::PosixTerminal terminal;
  platform::SystemClock clock;
  const auto tunes = platform::makeTunePlayer();
  screens::run(terminal, clock, std::vector<std::string>(argv + 1, argv + argc), *tunes);
}
