// The instructions screen and its start menu.
#pragma once

#include "game/game_state.h"
#include "game/services.h"

namespace screens {

// Returns once the player has chosen to play; ESC ends the program.
void showInstructions(game::GameState& g, game::Services& io);

}  // namespace screens
