// A whole program's services on fakes: the console on a scripted terminal and
// a manual clock, the mouse driver over it, and a tune player that records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/text.h"
#include "console/tune_player.h"
#include "game/game_state.h"
#include "mouse/mouse_driver.h"
#include "support/fake_platform.h"

namespace fakes {

class RecordingTunePlayer : public console::TunePlayer {
 public:
  void playTune(std::string_view tune) override { tunes.emplace_back(tune); }
  std::vector<std::string> tunes;
};

struct World {
  explicit World(std::vector<std::string> arguments = {})
      : terminal(clock), console(terminal, clock, std::move(arguments)), mouse(console) {}

  // The text of a screen row from a column on, length characters long.
  std::string rowText(int row, int column = 1, int length = console::screenColumns) const {
    std::string text;
    for (int c = column; c < column + length && c <= console::screenColumns; ++c) {
      text += static_cast<char>(console.screen().at(row, c).character);
    }
    return text;
  }
  const console::Cell& cell(int row, int column) const { return console.screen().at(row, column); }

  ManualClock clock;
  FakeTerminal terminal;
  console::Console console;
  mouse::MouseDriver mouse;
  RecordingTunePlayer tunes;
  game::Services io{console, mouse, tunes};
  game::GameState state;
};

}  // namespace fakes
