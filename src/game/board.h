// The book table and the board: 72 slots in four grid columns of 18 rows.
// Slot s lies in grid column c = (s - 1) / 18 (rounded down), on screen row
// s - 18c; its cell starts at column 20c + 1 and its name at column 20c + 5.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/game_state.h"

namespace game {

void loadBookNames(GameState& g);
// Writes text at the cell of slot in the colours selected; no padding.
void drawCell(GameState& g, Services& io, std::string_view text, std::int16_t slot);
// Writes the name padded or cut to 15 characters at the name column of slot.
void drawNameField(GameState& g, Services& io, std::string_view name, std::int16_t slot);
// Clears the screen and draws a new game's 66 unplaced books and status area.
void drawBoard(GameState& g, Services& io);
void placeNewTestamentHeading(GameState& g, Services& io);

}  // namespace game
