// The program's main flow: options, set-up and the cycle of screens.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/screen/terminal.h"
#include "console/sound/tune_player.h"
#include "console/time_source.h"
#include "game/game_state.h"
#include "game/services.h"

namespace screens {

// The whole program on a platform's parts, as both mains run it: the console
// on the terminal and the time source with the command line's arguments, the
// mouse driver over the console's mouse reporting, the tunes silenced by
// every way out; then startUp. Does not return.
[[noreturn]] void run(console::Terminal& terminal, console::TimeSource& time,
                      std::vector<std::string> arguments, sound::TunePlayer& tunes);

// Runs the whole program; does not return.
[[noreturn]] void startUp(game::Services& io);

// The steps of start-up, in its order: the colour scheme before the
// options (the defaults, or black and white as /B leaves it), the options,
// then the rest of the set-up before the first screen: normal text
// selected, the error tunes, the mouse looked for and kept to the board's
// rows, the random numbers seeded from the time of day (or from `seed`, for
// a board known in advance) and the book names loaded.
void setColourScheme(game::GameState& g, bool blackAndWhite);
void readOptions(game::GameState& g, game::Services& io);
void setUpGame(game::GameState& g, game::Services& io, std::optional<double> seed = {});

// Prepares the state of a new game and draws its board.
void newGame(game::GameState& g, game::Services& io);

}  // namespace screens
