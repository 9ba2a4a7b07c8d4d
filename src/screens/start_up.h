// The program's main flow: options, set-up and the cycle of screens.
#pragma once

#include <optional>

#include "game/game_state.h"
#include "game/services.h"

namespace screens {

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
