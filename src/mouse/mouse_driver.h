// The mouse driver: the game's whole contact with the pointing device, over
// the terminal's mouse reporting that the console decodes.
//
// Positions are in the driver's pixels, 8 per text cell each way, with (0, 0)
// at the top-left of row 1, column 1: x = (column - 1) * 8, y = (row - 1) * 8.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace mouse {

inline constexpr int pixelsPerCell = 8;

// The driver's pixel at the top or left edge of a text row or column.
constexpr std::int16_t pixelOfCell(int rowOrColumn) {
  return static_cast<std::int16_t>((rowOrColumn - 1) * pixelsPerCell);
}

class MouseDriver {
 public:
  explicit MouseDriver(console::Console& console);

  // The button count, 0 when no pointing device can be used. Resets the
  // driver: the pointer is left one level hidden.
  std::int16_t detectMouse();
  // Visibility nests: each hide takes the pointer one level further from
  // visible, each show undoes one level; it shows at level 0 only.
  void showPointer();
  void hidePointer();
  void readPointer(std::int16_t& x, std::int16_t& y, std::int16_t& buttons);
  // Reported by readPointer until the player next moves the mouse.
  void setPointerPosition(std::int16_t x, std::int16_t y);
  void setVerticalRange(std::int16_t minimum, std::int16_t maximum);

  // The board slot under the pointer (1-72, 0 for none). newlyPressed gets the
  // button mask when no button was down at the previous call, else 0; it is
  // left alone, and 0 returned, when the mouse is not in use (mouseButtons
  // of 1 or less).
  std::int16_t mouseSlot(std::int16_t mouseButtons, std::int16_t& newlyPressed);

 private:
  void reset();
  std::uint16_t buttonsToReport(const console::PointerState& pointer);

  console::Console& console_;

  // The driver.
  int hiddenLevel_ = 1;    // 0: visible; each hide adds a level
  std::int16_t minY_ = 0;  // vertical range, pixels
  std::int16_t maxY_ = pixelOfCell(console::screenRows);
  std::int16_t setX_ = 0;  // position set by setPointerPosition (or the reset)
  std::int16_t setY_ = 0;
  std::uint32_t movesAtSet_ = 0;       // the console's move count when it was set
  std::uint16_t reportedButtons_ = 0;  // the mask readPointer gave last
  std::uint16_t heldBackPresses_ = 0;  // presses to report down at the next read

  // mouseSlot's memory, kept from game to game.
  std::int16_t pointerCacheX_ = 0;
  std::int16_t pointerCacheY_ = 0;
  std::int16_t pointerCacheSlot_ = 0;
  std::int16_t previousButtons_ = 0;
};

}  // namespace mouse
