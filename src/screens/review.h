// The review list: all 66 books in order, numbered within each testament.
#pragma once

#include "game/game_state.h"
#include "game/services.h"

namespace screens {

void showReviewList(game::GameState& g, game::Services& io);

}  // namespace screens
