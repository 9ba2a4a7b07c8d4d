// The mouse driver over the terminal's mouse reporting. The terminal's own
// pointer is what the player sees; the driver's visibility level decides
// whether the terminal reports the mouse at all.
//
// Positions are the driver's pixels, 8 per text cell each way, (0, 0) at the
// top-left of row 1, column 1. Slots are the board's (1-72, 0 for none).
#include "mouse/mouse_driver.h"

#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "console/screen/screen.h"
#include "console/text/text.h"
#include "layout/board_layout.h"

namespace mouse {

namespace {

constexpr std::int16_t buttonCount = 3;
constexpr std::int16_t maxX = pixelOfCell(console::screenColumns);
constexpr std::int16_t maxY = pixelOfCell(console::screenRows);

}  // namespace

MouseDriver::MouseDriver(console::Console& console) : console_(console) {}

// A terminal that can report the mouse stands in for an installed driver; a
// dumb terminal, or none, for a zero interrupt vector.
std::int16_t MouseDriver::detectMouse() {
  if (!console_.mouseAvailable()) return 0;
  reset();
  return buttonCount;
}

void MouseDriver::reset() {
  hiddenLevel_ = 1;
  console_.setMouseReporting(false);
  minY_ = 0;
  maxY_ = maxY;
  setX_ = static_cast<std::int16_t>(console::screenColumns / 2 * pixelsPerCell);
  setY_ = static_cast<std::int16_t>(console::screenRows / 2 * pixelsPerCell);
  movesAtSet_ = console_.pointer().moves;
  reportedButtons_ = heldBackPresses_ = 0;
}

// The terminal reports the mouse exactly while the pointer is visible. The
// console applies the switch at its next present, so the hide and show around
// a cell write net out and never reach the terminal.
void MouseDriver::showPointer() {
  if (hiddenLevel_ > 0) --hiddenLevel_;
  console_.setMouseReporting(hiddenLevel_ == 0);
}

void MouseDriver::hidePointer() {
  ++hiddenLevel_;
  console_.setMouseReporting(false);
}

void MouseDriver::readPointer(std::int16_t& x, std::int16_t& y, std::int16_t& buttons) {
  const console::PointerState pointer = console_.pointer();
  console_.takePresses();
  if (pointer.moves != movesAtSet_) {
    x = static_cast<std::int16_t>(std::clamp((pointer.column - 1) * pixelsPerCell, 0, int{maxX}));
    y = static_cast<std::int16_t>(
        std::clamp((pointer.row - 1) * pixelsPerCell, int{minY_}, int{maxY_}));
  } else {
    x = setX_;
    y = setY_;
  }
  buttons = static_cast<std::int16_t>(buttonsToReport(pointer));
}

// A button reported down at the last read and pressed anew since then was
// released in between, unseen (the release taken in a pass with no read of
// the driver). It is reported up now and down at the next read, so that
// press detection sees the second click too.
std::uint16_t MouseDriver::buttonsToReport(const console::PointerState& pointer) {
  const auto pressedAgain = static_cast<std::uint16_t>(pointer.pressed & reportedButtons_);
  auto mask = static_cast<std::uint16_t>((pointer.buttons & ~pressedAgain) | heldBackPresses_);
  heldBackPresses_ = pressedAgain;
  reportedButtons_ = mask;
  return mask;
}

void MouseDriver::setPointerPosition(std::int16_t x, std::int16_t y) {
  setX_ = std::clamp(x, std::int16_t{0}, maxX);
  setY_ = std::clamp(y, minY_, maxY_);
  movesAtSet_ = console_.pointer().moves;
}

void MouseDriver::setVerticalRange(std::int16_t minimum, std::int16_t maximum) {
  minY_ = std::clamp(std::min(minimum, maximum), std::int16_t{0}, maxY);
  maxY_ = std::clamp(std::max(minimum, maximum), std::int16_t{0}, maxY);
  setY_ = std::clamp(setY_, minY_, maxY_);
}

std::int16_t MouseDriver::mouseSlot(std::int16_t mouseButtons, std::int16_t& newlyPressed) {
  if (mouseButtons <= 1) return 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t buttons = 0;
  readPointer(x, y, buttons);
  newlyPressed = previousButtons_ > 0 ? std::int16_t{0} : buttons;
  previousButtons_ = buttons;
  if (x == pointerCacheX_ && y == pointerCacheY_) return pointerCacheSlot_;
  pointerCacheX_ = x;
  pointerCacheY_ = y;

  const int row = console::toInteger(y / double{pixelsPerCell} + 1);
  const int column = console::toInteger(x / double{pixelsPerCell} + 1);
  pointerCacheSlot_ = static_cast<std::int16_t>(layout::slotUnderCell(row, column));
  return pointerCacheSlot_;
}

}  // namespace mouse
