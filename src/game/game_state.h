// The record of all game variables, kept for the life of the program, and
// the rules that read the record alone.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "console/text/text.h"

namespace game {

using console::Text;

enum class GameMode : std::int16_t { Expert = 1, Intermediate = 2, Beginner = 3 };

enum class GameOverChoice { Options, NewList, Exit };

// A table indexed from First to Last, as the game's tables are.
template <typename T, int First, int Last>
class Table {
 public:
  static constexpr int last = Last;

  T& operator()(int i) { return items_[slot(i)]; }
  const T& operator()(int i) const { return items_[slot(i)]; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }

 private:
  static std::size_t slot(int i) {
    assert(i >= First && i <= Last);
    return static_cast<std::size_t>(i - First);
  }
  std::array<T, static_cast<std::size_t>(Last - First + 1)> items_{};
};

struct GameState {
  // Colours (the colour scheme).
  std::int16_t normalBackground = 0;
  std::int16_t highlightForeground = 0;
  std::int16_t highlightBackground = 0;

  GameMode gameMode{};

  // Tables.
  Table<Text, 1, 66> bookNames;
  Table<Text, 0, 3> errorTunes;
  Table<std::int16_t, 0, 68> bookErrorCounts;  // wrong picks per book this game, 0-3

  // Board.
  Text unplacedOrder;  // one character per unplaced slot; its code is the book
  std::int16_t firstUnplacedSlot = 0;
  std::int16_t lastSlot = 0;
  std::int16_t nextPlacedSlot = 0;  // slot of the ordered area that takes the next text
  std::int16_t nextBook = 0;        // the book to pick next
  std::int16_t pickedBook = 0;
  float highlightLimit = 0;  // whole book number; > 0 while highlights show
  Text highlightFlags;       // "1" per slot whose name is highlighted
  std::int16_t cursorSlot = 0;
  Text cursorCellText;
  bool hintShowing = false;
  std::int16_t lastMouseSlot = 0;  // where the pointer last moved the cursor

  // Status.
  std::int16_t booksToGo = 0;
  std::int16_t errorCount = 0;
  std::int16_t percentCorrect = 0;
  float clockStart = 0;  // seconds since midnight
  float clockLast = 0;

  // Mouse.
  std::int16_t mouseButtons = 0;  // the mouse is in use when greater than 1
};

inline bool mouseInUse(const GameState& g) {
  return g.mouseButtons > 1;
}

// The mode as the game plays and shows it: a value other than Expert or
// Intermediate counts as Beginner.
inline GameMode effectiveMode(const GameState& g) {
  return g.gameMode == GameMode::Expert || g.gameMode == GameMode::Intermediate
             ? g.gameMode
             : GameMode::Beginner;
}

}  // namespace game
