// The book table and the board: 72 slots in four grid columns of 18 rows.
// Slot s lies in grid column c = (s - 1) / 18 (rounded down), on screen row
// s - 18c; its cell starts at column 20c + 1 and its name at column 20c + 5.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/game_state.h"

namespace game {

inline constexpr int bookCount = 66;
inline constexpr int lastOldTestamentBook = 39;
inline constexpr int nameFieldWidth = 15;
inline constexpr int cellWidth = 19;  // the widest cell text; a cell never reaches the next

// Where a slot's cell stands on the screen.
struct SlotPlace {
  int row;
  int cellColumn;
  int nameColumn;
};
SlotPlace slotPlace(int slot);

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
