// The program's main flow: options, set-up and the cycle of screens.
#pragma once

#include "game/game_state.h"
#include "game/services.h"

namespace screens {

// Runs the whole program; does not return.
[[noreturn]] void startUp(game::Services& io);
void readOptions(game::GameState& g, game::Services& io);
void newGame(game::GameState& g, game::Services& io);

}  // namespace screens
