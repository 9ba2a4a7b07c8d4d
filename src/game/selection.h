// The selection cursor: keys and mouse move it, SPACE or a click picks, ESC
// asks whether to quit.
#pragma once

#include "game/game_state.h"
#include "game/services.h"

namespace game {

// Returns with cursorSlot on the picked slot; ends the program if the player
// confirms quitting.
void waitForSelection(GameState& g, Services& io);

}  // namespace game
