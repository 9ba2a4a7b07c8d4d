// One game, from the first pick to the game-over prompt.
#pragma once

#include "game/game_state.h"
#include "game/services.h"

namespace game {

GameOverChoice playGame(GameState& g, Services& io);

}  // namespace game
