// The 80x25 text screen as a value: cells of a CP437 character with a
// foreground (0-15) and background (0-7), and the text cursor. Rows and
// columns count from 1; the cursor column may be 81, the pending-wrap
// position reached by writing in column 80.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;
inline constexpr int pendingWrapColumn = screenColumns + 1;
inline constexpr std::size_t screenCells = std::size_t{screenRows} * screenColumns;

struct Cell {
  std::uint8_t character = ' ';  // CP437 code
  std::uint8_t foreground = 7;   // 0-15, PC palette order
  std::uint8_t background = 0;   // 0-7
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Screen {
  std::array<Cell, screenCells> cells{};
  int cursorRow = 1;     // 1-25
  int cursorColumn = 1;  // 1-81
  bool cursorShown = false;

  Cell& at(int row, int column) { return cells[index(row, column)]; }
  const Cell& at(int row, int column) const { return cells[index(row, column)]; }
  friend bool operator==(const Screen&, const Screen&) = default;

 private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>(row - 1) * screenColumns + static_cast<std::size_t>(column - 1);
  }
};

}  // namespace console
