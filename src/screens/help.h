// The help screen and the mode-selection screen under it.
#pragma once

#include "game/game_state.h"
#include "game/services.h"

namespace screens {

void showHelpScreen(game::GameState& g, game::Services& io);
// Lets the player change mode; returns on RETURN, ESC ends the program.
void selectMode(game::GameState& g, game::Services& io, game::GameMode& mode);

}  // namespace screens
