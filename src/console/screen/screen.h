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

// The colours the program names, in PC palette order: foregrounds 0-15,
// backgrounds 0-7. Light grey on black is the system's normal text.
inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t blue = 1;
inline constexpr std::uint8_t green = 2;
inline constexpr std::uint8_t lightGrey = 7;
inline constexpr std::uint8_t yellow = 14;
inline constexpr std::uint8_t brightWhite = 15;

struct Cell {
  std::uint8_t character = ' ';  // CP437 code
  std::uint8_t foreground = lightGrey;
  std::uint8_t background = black;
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
