// The board's geometry, the one place it is written down: 72 slots in four
// grid columns of 18 rows on screen rows 1-18. Slot s lies in grid column
// c = (s - 1) / 18 (rounded down), on screen row s - 18c; its cell starts at
// column 20c + 1 and the book's name at column 20c + 5. Rows, columns and
// slots count from 1.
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

// The rows below the grid: the prompts (game over, quit), then the status
// area's figures and, under them, their headings.
inline constexpr int promptRow = 20;
inline constexpr int figuresRow = 21;
inline constexpr int headingsRow = 22;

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
