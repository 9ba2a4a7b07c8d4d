// One game, from the first pick to the game-over prompt.
#pragma once

#include "game/game_state.h"

namespace game {

GameOverChoice playGame(GameState& g, Services& io);

// The mode as the game plays it: a value other than Expert or Intermediate
// counts as Beginner, as it does wherever the mode is shown.
GameMode effectiveMode(const GameState& g);

}  // namespace game
