// The book table and the board's cells, drawn where the board layout puts
// them (layout/board_layout.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "game/game_state.h"
#include "game/services.h"
#include "layout/board_layout.h"

namespace game {

using layout::bookCount;
using layout::cellWidth;
using layout::lastOldTestamentBook;
using layout::nameFieldWidth;

// The New Testament's heading, on the board and on the review list.
inline constexpr std::string_view newTestamentHeading = " NEW TESTAMENT";

// The last two characters of the book's position number within its testament.
Text positionLabel(int book);
// The name of a book 1-66; empty for any other number.
Text bookName(const GameState& g, int book);
// A blank, the position label, "." and the name.
Text placedBookText(const GameState& g, int book);
// Four blanks and the name, as a new board shows an unplaced book.
Text unplacedBookText(const GameState& g, int book);
// The book shown at a slot of the unplaced area (0 outside it).
int bookAt(const GameState& g, int slot);

void loadBookNames(GameState& g);
// Selects light grey on the scheme's normal background.
void setNormalColours(const GameState& g, Services& io);
// Writes text at the cell of slot in the colours selected; no padding.
void drawCell(GameState& g, Services& io, std::string_view text, std::int16_t slot);
// Writes the name padded or cut to 15 characters at the name column of slot.
void drawNameField(GameState& g, Services& io, std::string_view name, std::int16_t slot);
// Clears the screen and draws a new game's 66 unplaced books and status area.
void drawBoard(GameState& g, Services& io);
// Starts a game on the given order of the unplaced books: the first book
// due, no hint or highlight showing, the board drawn.
void setUpBoard(GameState& g, Services& io, Text order);
void placeNewTestamentHeading(GameState& g, Services& io);

}  // namespace game
