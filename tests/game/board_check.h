// Checks of the board and the game state between two picks, shared by the
// game's tests. Slots and screen positions as on the board.
#pragma once

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "game/board.h"
#include "support/game_rig.h"

namespace game {

inline std::string padded(std::string text, std::size_t width = 20) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// The 20 columns of an unplaced book's cell, plain or with the cursor mark.
inline std::string plainCell(const GameState& g, int book) {
  return padded("    " + g.bookNames(book));
}
inline std::string cursorCell(const GameState& g, int book) {
  return padded("  \x10 " + g.bookNames(book));
}

// The text a placed slot of the ordered area shows, worked out from the slot.
inline std::string orderedText(const GameState& g, int slot) {
  if (slot == 1) return "  OLD TESTAMENT";
  if (slot == 41) return " NEW TESTAMENT";
  const int book = slot <= 40 ? slot - 1 : slot - 2;
  char label[16];
  std::snprintf(label, sizeof label, " %2d.", book <= 39 ? book : book - 39);
  return label + g.bookNames(book);
}

// Every fault of the board against the state between two picks: each cell's
// text and colours, with the cursor drawn at cursorSlot.
// The colours of the cursor's name: bright as drawn; plain where, in
// Beginner, the cursor landed on a highlighted book and the highlight
// clearing rewrote the name in colour 7; or either of the two.
enum class CursorName { Bright, Plain, Either };

inline std::string boardFaults(const fakes::GameRig& rig,
                               CursorName cursorName = CursorName::Bright) {
  const GameState& g = rig.w.state;
  std::ostringstream faults;
  for (int slot = 1; slot <= 72; ++slot) {
    std::string expected;
    std::size_t bright = 0;  // leading characters in colour 15
    if (slot == 1 || (slot >= 2 && slot < g.nextPlacedSlot)) {
      expected = orderedText(g, slot);
    } else if (slot >= g.firstUnplacedSlot && slot <= g.lastSlot) {
      const int book = static_cast<unsigned char>(
          g.unplacedOrder[static_cast<std::size_t>(slot - g.firstUnplacedSlot)]);
      expected = (slot == g.cursorSlot ? "  \x10 " : "    ") + g.bookNames(book);
      if (slot == g.cursorSlot) bright = cursorName == CursorName::Bright ? expected.size() : 4;
    }
    expected = padded(expected);
    const std::string shown = rig.cellText(slot);
    if (shown != expected) {
      faults << "slot " << slot << " shows '" << shown << "', expected '" << expected << "'\n";
    }
    const layout::SlotPlace place = layout::slotPlace(slot);
    for (std::size_t i = 0; i < 20; ++i) {
      const console::Cell& cell = rig.w.cell(place.row, place.cellColumn + static_cast<int>(i));
      const int foreground = i < bright ? 15 : 7;
      const bool either = cursorName == CursorName::Either && slot == g.cursorSlot && i >= 4 &&
                          i < expected.find_last_not_of(' ') + 1 && cell.foreground == 15;
      if ((cell.foreground != foreground && !either) || cell.background != g.normalBackground) {
        faults << "slot " << slot << " character " << i + 1 << " in " << int{cell.foreground}
               << " on " << int{cell.background} << "\n";
        break;
      }
    }
  }
  return faults.str();
}

// The relations that hold between two picks.
inline std::string invariantFaults(const fakes::GameRig& rig) {
  const GameState& g = rig.w.state;
  std::ostringstream faults;
  if (g.booksToGo != 67 - g.nextBook) faults << "booksToGo " << g.booksToGo << "\n";
  if (g.firstUnplacedSlot != g.nextBook + 3)
    faults << "firstUnplacedSlot " << g.firstUnplacedSlot << "\n";
  if (g.nextPlacedSlot != g.nextBook + (g.nextBook <= 39 ? 1 : 2)) {
    faults << "nextPlacedSlot " << g.nextPlacedSlot << "\n";
  }
  if (g.lastSlot != 69) faults << "lastSlot " << g.lastSlot << "\n";
  std::string books = g.unplacedOrder;
  std::sort(books.begin(), books.end());
  std::string expected;
  for (int b = g.nextBook; b <= 66; ++b) expected += static_cast<char>(b);
  if (books != expected) faults << "the unplaced area does not hold the books still to place\n";
  if (g.cursorSlot < g.firstUnplacedSlot || g.cursorSlot > g.lastSlot) {
    faults << "cursorSlot " << g.cursorSlot << "\n";
  }
  const std::string figure = padded(" " + std::to_string(g.booksToGo) + " ", 4);
  if (rig.w.rowText(21, 21, 4) != figure)
    faults << "books to go shows " << rig.w.rowText(21, 21, 4) << "\n";
  return faults.str();
}

}  // namespace game
