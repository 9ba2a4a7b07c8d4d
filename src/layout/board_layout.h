// The game screen's geometry, the one place it is written down (the status
// area's columns stand with the status area, in game/status.cpp): 72 slots
// in four grid columns of 18 rows on screen rows 1-18, and the rows below
// them. Slot s lies in grid column c = (s - 1) / 18 (rounded down), on
// screen row s - 18c; its cell starts at column 20c + 1 and the book's name
// at column 20c + 5. Rows, columns and slots count from 1.
#pragma once

namespace layout {

inline constexpr int bookCount = 66;
inline constexpr int lastOldTestamentBook = 39;

inline constexpr int gridRows = 18;
inline constexpr int gridColumns = 4;
inline constexpr int slotCount = gridRows * gridColumns;
inline constexpr int gridColumnWidth = 20;  // screen columns from one grid column to the next
inline constexpr int nameOffset = 4;        // from a cell's first column to its name's
inline constexpr int nameFieldWidth = 15;
inline constexpr int cellWidth = 19;  // the widest cell text; a cell never reaches the next

// A new board: the Old Testament heading in slot 1, the ordered list growing
// from slot 2, and the 66 unplaced books in slots 4 to 69, whose front the
// list never reaches; slots 70 to 72 stay empty.
inline constexpr int oldTestamentHeadingSlot = 1;
inline constexpr int orderedListStart = 2;
inline constexpr int unplacedAreaStart = 4;
inline constexpr int unplacedAreaEnd = unplacedAreaStart + bookCount - 1;
static_assert(unplacedAreaEnd <= slotCount, "a new board's books all have a slot");

// Below the board: prompts on row 20, the status area's figures (the clock,
// the books to go, the errors and the percentage) on row 21, their headings
// on row 22, and the mode and the quit hint on row 24. Prompts, headings and
// the mode start at column 10. Rows 19, 23 and 25 stay empty.
inline constexpr int promptRow = 20;
inline constexpr int figuresRow = 21;
inline constexpr int headingsRow = 22;
inline constexpr int modeRow = 24;
inline constexpr int textColumn = 10;

// Where a slot's cell stands on the screen.
struct SlotPlace {
  int row;
  int cellColumn;
  int nameColumn;
};

constexpr SlotPlace slotPlace(int slot) {
  const int gridColumn = (slot - 1) / gridRows;
  const int cellColumn = gridColumnWidth * gridColumn + 1;
  return SlotPlace{slot - gridRows * gridColumn, cellColumn, cellColumn + nameOffset};
}

// The slot whose cell takes a pointer at this screen cell, 0 for none. The
// first two columns of each cell and the gap after it take none, so that a
// pointer between two cells never picks either.
constexpr int slotUnderCell(int row, int column) {
  const int gridColumn = column / gridColumnWidth;
  const int offset = column - gridColumnWidth * gridColumn;
  const bool over =
      gridColumn < gridColumns && offset >= 3 && offset <= cellWidth && row >= 1 && row <= gridRows;
  return over ? gridRows * gridColumn + row : 0;
}

}  // namespace layout
