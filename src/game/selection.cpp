// The selection cursor on the board's unplaced area: drawing it, polling the
// keyboard, the clock and the pointer, moving it, and the quit prompt.
// Slots as on the board; the pointer is read as a slot.
#include "game/selection.h"

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/input/keys.h"
#include "console/screen/screen.h"
#include "console/text/text.h"
#include "game/board.h"
#include "game/game_state.h"
#include "game/prompts.h"
#include "game/services.h"
#include "game/status.h"
#include "layout/board_layout.h"
#include "mouse/mouse_driver.h"

namespace game {

namespace {

constexpr int cursorMark = 16;
constexpr std::string_view quitPrompt = "Quitting already? (Y/N): ";

// The cursor in bright white, then any Beginner highlights taken down; nothing
// is drawn while a hint shows.
void drawCursor(GameState& g, Services& io) {
  if (g.hintShowing) return;
  auto& con = io.console;
  g.pickedBook = static_cast<std::int16_t>(bookAt(g, g.cursorSlot));
  g.cursorCellText = "  " + console::chr(cursorMark) + " " + bookName(g, g.pickedBook);
  con.setColour(console::brightWhite);
  drawCell(g, io, g.cursorCellText, g.cursorSlot);
  setNormalColours(g, io);
  if (g.highlightLimit > 0) {
    int i = console::position(g.highlightFlags, "1", g.firstUnplacedSlot);
    while (i > 0) {
      drawNameField(g, io, bookName(g, bookAt(g, i)), static_cast<std::int16_t>(i));
      i = console::position(g.highlightFlags, "1", i + 1);
    }
    g.highlightLimit = 0;
  }
}

// Left, right, down and up move by -18, +18, +1 and -1 slots, kept within
// the unplaced area; any other extended key leaves the cursor where it is.
void moveByKey(GameState& g, std::uint8_t scanCode) {
  int slot = g.cursorSlot;
  switch (scanCode) {
    case console::keys::Left:
      slot -= layout::gridRows;
      if (slot < g.firstUnplacedSlot) slot = g.firstUnplacedSlot;
      break;
    case console::keys::Right:
      slot += layout::gridRows;
      if (slot > g.lastSlot) slot = g.lastSlot;
      break;
    case console::keys::Down:
      slot += 1;
      if (slot > g.lastSlot) slot = g.lastSlot;
      break;
    case console::keys::Up:
      slot -= 1;
      if (slot < g.firstUnplacedSlot) slot = g.firstUnplacedSlot;
      break;
    default:
      break;
  }
  g.cursorSlot = static_cast<std::int16_t>(slot);
}

// A pass of a loop beside the running clock: no longer than until the
// clock's next rewrite.
Text pollKeyBesideClock(const GameState& g, Services& io) {
  io.console.wakeAtClock(nextClockRewrite(g));
  return io.console.pollKey();
}

// The quit prompt, the clock running beside it. Returns when the
// player answers N; Y ends the program.
void askToQuit(GameState& g, Services& io) {
  auto& con = io.console;
  con.locate(layout::promptRow, layout::textColumn, 1);
  con.printText(quitPrompt);
  for (;;) {
    const Text key = pollKeyBesideClock(g, io);
    if (key.empty()) {
      updateClock(g, io, false);
    } else if (letterChoice("Y", key) == 1) {
      con.printText("Y");
      if (mouseInUse(g)) io.mouse.hidePointer();
      con.locate(layout::modeRow, 1);
      endInNormalColours(con);
    } else if (letterChoice("N", key) == 1) {
      con.locate(layout::promptRow, layout::textColumn, 0);
      con.printText(console::blanks(static_cast<int>(quitPrompt.size())));
      // The prompt reads no clicks: the driver takes the buttons as they
      // stand, so that one pressed while the prompt was up and still held is
      // no new press on the board. The pointer may have moved meanwhile: the
      // next pass follows it at once, without the wait of an idle pass.
      if (mouseInUse(g)) {
        std::int16_t pressedAtThePrompt = 0;
        io.mouse.mouseSlot(g.mouseButtons, pressedAtThePrompt);
        io.console.wakeNow();
      }
      return;
    }
  }
}

// The cursor mark taken off its slot, and a hint of Intermediate or Expert
// mode with it; the hint no longer shows.
void eraseCursor(GameState& g, Services& io) {
  if (g.hintShowing && effectiveMode(g) != GameMode::Beginner) {
    drawNameField(g, io, console::mid(g.cursorCellText, 5), g.cursorSlot);
  }
  g.hintShowing = false;
  console::replaceInPlace(g.cursorCellText, 1, "   ");
  drawCell(g, io, g.cursorCellText, g.cursorSlot);
}

// Polls until the cursor moves (true) or the player picks (false).
bool pollUntilMoveOrPick(GameState& g, Services& io) {
  for (;;) {
    const Text key = pollKeyBesideClock(g, io);
    if (key.empty()) {
      updateClock(g, io, false);
      std::int16_t newlyPressed = 0;
      const std::int16_t s = io.mouse.mouseSlot(g.mouseButtons, newlyPressed);
      if (s < g.firstUnplacedSlot || s > g.lastSlot) continue;
      if (s != g.cursorSlot && s != g.lastMouseSlot) {
        eraseCursor(g, io);
        g.cursorSlot = g.lastMouseSlot = s;
        return true;
      }
      // A click picks the book at the cursor, even over lastMouseSlot.
      if (newlyPressed > 0 && !g.hintShowing) return false;
      continue;
    }
    if (console::keys::isSpecial(key)) {
      eraseCursor(g, io);
      moveByKey(g, console::keys::scanCodeOf(key));
      return true;
    }
    if (console::keys::isKey(key, console::keys::space) && !g.hintShowing) return false;
    if (console::keys::isKey(key, console::keys::escape)) askToQuit(g, io);
  }
}

}  // namespace

void waitForSelection(GameState& g, Services& io) {
  do {
    drawCursor(g, io);
  } while (pollUntilMoveOrPick(g, io));
}

}  // namespace game
