// A small program for the end-to-end tests: draws one scene of the console's
// behaviour on the real terminal back end, then reports every key it gets
// on row 22 and the pointer on row 23, until "q" ends it through endProgram
// (or "!" throws an exception that nothing catches).
//
// Scenes (first argument): colours, wrap, scroll, cursor, keys, mouse, end,
// late.
// Rows and columns are the console's, 1-based.
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "console/console.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/system_clock.h"

namespace {

using console::Console;

void drawColours(Console& c) {
  for (int fg = 0; fg < 16; ++fg) {
    c.setColour(fg, fg == 0 ? 7 : 0);
    c.locate(1, 1 + fg * 5);
    c.printText("F" + std::to_string(fg));
  }
  for (int bg = 0; bg < 8; ++bg) {
    c.setColour(15, bg);
    c.locate(2, 1 + bg * 5);
    c.printText("B" + std::to_string(bg));
  }
  c.setColour(15, 0);
  c.locate(3, 1);
  c.printText(console::chr(16) + " mark");
  c.setColour(7, 0);
  c.locate(4, 1);
  // e acute, one half, a box top, the shades, a full block.
  c.printText("\x82 \xab \xc9\xcd\xbb \xb0\xb1\xb2 \xdb");
}

void drawWrap(Console& c) {
  c.locate(5, 71);
  c.printText("ABCDEFGHIJ");  // columns 71-80, then the pending wrap
  c.printText("K");           // wraps to row 6, column 1
  c.locate(8, 75);
  c.printText("0123456789");  // does not fit: starts on row 9
  c.locate(12, 1);
  c.printLine(std::string(80, '='));  // fills row 12, cursor to row 13
  c.printText("after");
  c.locate(20, 71, 1);
  c.printText("wxyz012345");  // cursor left at the pending wrap of row 20
}

void drawScroll(Console& c) {
  c.locate(25, 1);
  c.printText("row 25 stays");
  c.locate(1, 1);
  for (int line = 1; line <= 30; ++line) c.printLine("line " + std::to_string(line));
}

void drawCursor(Console& c) {
  c.locate(1, 1);
  c.printText("cursor: h hides, s shows, m moves");
  c.locate(12, 34, 1);
}

void drawEnd(Console& c) {
  c.locate(1, 1);
  c.printText("first row");
  c.locate(3, 10);
  c.printText("third row");
}

std::string codes(const console::Text& key) {
  std::string text;
  for (char ch : key) text += " " + std::to_string(static_cast<unsigned char>(ch));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  platform::PosixTerminal terminal;
  platform::SystemClock clock;
  Console c(terminal, clock, {argv + 1, argv + argc});
  const std::string scene = argc > 1 ? argv[1] : "keys";

  c.setColour(7, 0);
  c.clearScreen();
  if (scene == "colours") drawColours(c);
  if (scene == "wrap") drawWrap(c);
  if (scene == "scroll") drawScroll(c);
  if (scene == "cursor") drawCursor(c);
  if (scene == "end") drawEnd(c);
  if (scene == "mouse") c.setMouseReporting(true);
  if (scene == "late") {
    // Drawn, but not asked for input yet: the terminal must not change.
    c.printText("presented late");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  const bool report = scene == "keys" || scene == "mouse" || scene == "colours";

  int count = 0;
  std::uint32_t moves = 0;
  for (;;) {
    const console::Text key = c.pollKey();
    if (scene == "mouse") {
      const console::PointerState p = c.pointer();
      if (p.moves != moves || p.buttons != 0) {
        moves = p.moves;
        c.locate(23, 1);
        c.printText("pointer " + std::to_string(p.column) + " " + std::to_string(p.row) + " " +
                    std::to_string(p.buttons) + console::blanks(20));
      }
    }
    if (key.empty()) continue;
    if (key == "q") {
      c.setColour(7, 0);
      c.endProgram();
    }
    if (key == "!") throw std::runtime_error("uncaught on purpose");
    if (scene == "end" && key == "m") c.setMouseReporting(true);
    if (scene == "cursor") {
      if (key == "h") c.locate({}, {}, 0);
      if (key == "s") c.locate({}, {}, 1);
      if (key == "m") c.locate(3, 3);
      continue;
    }
    if (report) {
      ++count;
      const int row = c.cursorRow();
      const int column = c.cursorColumn();
      c.locate(22, 1);
      c.printText("key" + codes(key) + " #" + std::to_string(count) + console::blanks(20));
      c.locate(row, column);
    }
  }
}
