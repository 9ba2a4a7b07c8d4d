// A whole program's services on fakes: the console on a scripted terminal and
// a manual clock, the mouse driver over it, and a tune player that records.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "console/sound/tune_player.h"
#include "console/text.h"
#include "game/game_state.h"
#include "game/services.h"
#include "mouse/mouse_driver.h"
#include "support/fake_platform.h"

namespace fakes {

class RecordingTunePlayer : public sound::TunePlayer {
 public:
  void playTune(std::string_view tune) override { tunes.emplace_back(tune); }
  std::vector<std::string> tunes;
};

// The services over a terminal of type TerminalT: FakeTerminal, or a kind of
// it that scripts its input differently.
template <typename TerminalT>
struct BasicWorld {
  explicit BasicWorld(std::vector<std::string> arguments = {})
      : terminal(clock), console(terminal, clock, std::move(arguments)), mouse(console) {}

  std::string rowText(int row, int column = 1, int length = console::screenColumns) const {
    return fakes::rowText(console.screen(), row, column, length);
  }
  const console::Cell& cell(int row, int column) const { return console.screen().at(row, column); }
  const console::Screen& screen() const { return console.screen(); }

  ManualClock clock;
  TerminalT terminal;
  console::Console console;
  mouse::MouseDriver mouse;
  RecordingTunePlayer tunes;
  game::Services io{console, mouse, tunes};
  game::GameState state;
};

using World = BasicWorld<FakeTerminal>;

}  // namespace fakes
