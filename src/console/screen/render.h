// Presenting the screen model: the bytes that bring a terminal showing one
// frame to showing the next. The back end writes them in one call and keeps
// what the terminal then shows as the new `last`: a screen that looks like
// `next`, though a blank may keep the foreground it was written in, since
// a blank shows only its background (but under a shown cursor).
// renderUpdate and renderRepaint do that keeping themselves.
//
// Coordinates are the screen's 1-based rows and columns, which are also the
// terminal's: the 80x25 screen sits at the terminal's top-left.
#pragma once

#include <string>

#include "console/screen/screen.h"

namespace console {

struct RenderSettings {
  bool utf8 = true;          // glyphs as UTF-8, else ASCII stand-ins
  bool clearBeyond = false;  // also clear the terminal outside the 80x25 area
  // The terminal's size, at least 80 columns. Rows of the screen past the
  // terminal's last are not painted: the caller keeps the cursor above them.
  int terminalRows = screenRows;
  int terminalColumns = screenColumns;
};

// What the terminal is known to hold besides the cells: where its cursor is
// and which colours its pen has. Carried from one frame to the next so that
// a small change costs few bytes.
struct TerminalState {
  int row = 0;          // cursor row, 0 when unknown
  int column = 0;       // cursor column; 81 after writing column 80 (wrap pending)
  int foreground = -1;  // PC colours of the pen, -1 when unknown
  int background = -1;
};

// last == nullptr means the terminal's contents are unknown: paint everything.
// `state` is what the terminal had before these bytes and is updated to what
// it has after them.
std::string renderFrame(const Screen* last, const Screen& next, const RenderSettings& settings,
                        TerminalState& state);
// Appends to `out` the bytes from `shown` to `next`, as renderFrame(&shown,
// ...) would give them, and makes `shown` what the terminal then shows by
// recording only the cells written.
void renderUpdate(Screen& shown, const Screen& next, const RenderSettings& settings,
                  TerminalState& state, std::string& out);
// Appends to `out` the bytes that paint `next` whole on a terminal whose
// contents are unknown, as renderFrame(nullptr, ...) would give them, and
// makes `shown` what the terminal then shows.
void renderRepaint(Screen& shown, const Screen& next, const RenderSettings& settings,
                   TerminalState& state, std::string& out);

}  // namespace console
