// Input as an xterm sends it to the program: key sequences and SGR mouse
// reports, the mouse's cells counted from 1 as the terminal counts them.
// Slots are the board's.
#pragma once

#include <string>

#include "layout/board_layout.h"

namespace fakes {

namespace keys {
inline const std::string up = "\x1b[A";
inline const std::string down = "\x1b[B";
inline const std::string right = "\x1b[C";
inline const std::string left = "\x1b[D";
inline const std::string escape = "\x1b";
inline const std::string enter = "\r";
inline const std::string f1 = "\x1bOP";
}  // namespace keys

// Motion with no button, and a left-button press with its release.
inline std::string pointerAt(int column, int row) {
  return "\x1b[<35;" + std::to_string(column) + ";" + std::to_string(row) + "M";
}
inline std::string pressAt(int column, int row) {
  return "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row) + "M";
}
inline std::string releaseAt(int column, int row) {
  return "\x1b[<0;" + std::to_string(column) + ";" + std::to_string(row) + "m";
}
inline std::string clickAt(int column, int row) {
  return pressAt(column, row) + releaseAt(column, row);
}

// Arrow keys that take the cursor from one slot of the unplaced area to
// another: whole grid columns first (left and right move by 18 slots), then
// single slots.
inline std::string arrowsBetween(int from, int to) {
  std::string bytes;
  for (; to - from >= layout::gridRows; from += layout::gridRows) bytes += keys::right;
  for (; from - to >= layout::gridRows; from -= layout::gridRows) bytes += keys::left;
  for (; from < to; ++from) bytes += keys::down;
  for (; from > to; --from) bytes += keys::up;
  return bytes;
}

}  // namespace fakes
