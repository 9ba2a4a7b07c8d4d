// A small program for the end-to-end tests: one game on the real terminal
// back end, set up as a new game is, on a board fixed by a seed.
//
// Arguments: the seed of the shuffle, then optionally the mode letter (E, I
// or B) and "bw" for the black-and-white colours. When the game ends, the
// choice is written on row 23 ("choice Options", "choice NewList" or
// "choice Exit") and the program ends through endProgram.
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/sound/tune_player.h"
#include "game/game_state.h"
#include "game/play.h"
#include "game/services.h"
#include "mouse/mouse_driver.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/system_clock.h"
#include "screens/start_up.h"

namespace {

class SilentTunes final : public sound::TunePlayer {
 public:
  void playTune(std::string_view) override {}
  std::function<void()> endAction() override {
    return [] {};
  }
};

const char* choiceName(game::GameOverChoice choice) {
  switch (choice) {
    case game::GameOverChoice::Options:
      return "Options";
    case game::GameOverChoice::NewList:
      return "NewList";
    case game::GameOverChoice::Exit:
      break;
  }
  return "Exit";
}

}  // namespace

int main(int argc, char** argv) {
  platform::PosixTerminal terminal;
  platform::SystemClock clock;
  console::Console con(terminal, clock, {});
  mouse::MouseDriver mouse(con);
  SilentTunes tunes;
  game::Services io{con, mouse, tunes};
  game::GameState g;

  const std::string mode = argc > 2 ? argv[2] : "B";
  screens::setColourScheme(g, argc > 3 && std::string_view(argv[3]) == "bw");
  g.gameMode = mode == "E"   ? game::GameMode::Expert
               : mode == "I" ? game::GameMode::Intermediate
                             : game::GameMode::Beginner;
  screens::setUpGame(g, io, argc > 1 ? std::atof(argv[1]) : 0.0);
  screens::newGame(g, io);
  const game::GameOverChoice choice = game::playGame(g, io);

  con.locate(23, 1);
  con.printText(std::string("choice ") + choiceName(choice));
  con.setColour(7, 0);
  con.locate(24, 1);
  con.endProgram();
}
