// The status area below the board (the rows the layout gives it) and its clock.
#pragma once

#include "game/game_state.h"
#include "game/services.h"

namespace game {

void drawStatusArea(GameState& g, Services& io);
void updateScore(GameState& g, Services& io);
// Resets the clock, or rewrites it when a second has passed since the last
// rewrite; puts the text cursor back where it was.
void updateClock(GameState& g, Services& io, bool reset);
// The clock reading (seconds since midnight, past 86,400 across midnight) at
// which updateClock next rewrites the clock.
double nextClockRewrite(const GameState& g);
// The clock's text for whole elapsed seconds: "  07", " 1:00", " 12:34".
Text clockText(int elapsedSeconds);

}  // namespace game
