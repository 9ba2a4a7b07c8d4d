// The diffing renderer. Walks the rows, writes only the cells that differ
// from the last frame, and between two changed cells either moves the cursor
// or rewrites the unchanged cells between them, whichever takes fewer bytes.
// Colours go out as SGR only when the pen changes. Coordinates are 1-based
// screen rows and columns, equal to the terminal's.
#include "console/render.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "console/cp437.h"

namespace console {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, light grey)
// to ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> ansiOf = {0, 4, 2, 6, 1, 5, 3, 7};

// Bright foregrounds go out as 90-97 rather than bold, so that no terminal
// shows them in a heavier font and no attribute has to be undone.
int ansi(int pc) {
  return ansiOf[static_cast<std::size_t>(pc & 7)];
}
int foregroundCode(int pc) {
  return pc < 8 ? 30 + ansi(pc) : 90 + ansi(pc);
}
int backgroundCode(int pc) {
  return 40 + ansi(pc);
}

void appendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

class FrameWriter {
 public:
  FrameWriter(const RenderSettings& settings, TerminalState& state)
      : settings_(settings), state_(state) {}

  std::string& out() { return out_; }

  void clearOutside() {
    // Cleared in the terminal's default colours: that area is not ours.
    out_ += "\x1b[0m";
    state_.foreground = state_.background = -1;
    if (settings_.terminalColumns > screenColumns) {
      for (int row = 1; row <= screenRows; ++row) {
        moveAbsolute(row, screenColumns + 1);
        out_ += "\x1b[K";
      }
    }
    if (settings_.terminalRows > screenRows) {
      moveAbsolute(screenRows + 1, 1);
      out_ += "\x1b[J";
    }
  }

  void resetAttributes() {
    out_ += "\x1b[0m";
    state_.foreground = state_.background = -1;
  }

  // Writes the cells of one row whose `changed` flag is set.
  void writeRow(const Screen& next, int row, const std::array<bool, screenColumns + 1>& changed) {
    int column = 1;
    while (column <= screenColumns) {
      if (!changed[static_cast<std::size_t>(column)]) {
        ++column;
        continue;
      }
      reach(next, row, column);
      writeCell(next.at(row, column));
      ++column;
    }
  }

  // Puts the cursor where the screen shows it; a cursor at the pending-wrap
  // position shows on column 80.
  void placeCursor(const Screen& next) {
    const int column = next.cursorColumn > screenColumns ? screenColumns : next.cursorColumn;
    if (state_.row != next.cursorRow || state_.column != column) {
      out_ += cheapestMove(next.cursorRow, column);
      state_.row = next.cursorRow;
      state_.column = column;
    }
  }

 private:
  // Brings the cursor to (row, column), moving it or rewriting the unchanged
  // cells before it on the same row, whichever is shorter.
  void reach(const Screen& next, int row, int column) {
    if (state_.row == row && state_.column == column) return;
    const std::string move = cheapestMove(row, column);
    if (state_.row == row && state_.column >= 1 && state_.column < column) {
      std::string bridge;
      int foreground = state_.foreground;
      int background = state_.background;
      for (int c = state_.column; c < column && bridge.size() < move.size(); ++c) {
        const Cell& cell = next.at(row, c);
        bridge += colourChange(cell, foreground, background);
        foreground = cell.foreground;
        background = cell.background;
        bridge += glyph(cell.character);
      }
      if (bridge.size() < move.size()) {
        for (int c = state_.column; c < column; ++c) writeCell(next.at(row, c));
        return;
      }
    }
    out_ += move;
    state_.row = row;
    state_.column = column;
  }

  void moveAbsolute(int row, int column) {
    out_ += cursorPosition(row, column);
    state_.row = row;
    state_.column = column;
  }

  static std::string cursorPosition(int row, int column) {
    std::string s = "\x1b[";
    if (row != 1 || column != 1) {
      appendNumber(s, row);
      if (column != 1) {
        s += ';';
        appendNumber(s, column);
      }
    }
    s += 'H';
    return s;
  }

  static std::string sequence(int n, char final) {
    std::string s = "\x1b[";
    if (n != 1) appendNumber(s, n);
    s += final;
    return s;
  }

  // The shortest bytes that move the cursor from where the terminal has it.
  // After a write in column 80 the terminal's wrap is pending and the
  // terminals differ in what a relative move does then, so only absolute
  // moves and carriage return are used from there.
  std::string cheapestMove(int row, int column) const {
    std::string best = cursorPosition(row, column);
    auto consider = [&best](std::string candidate) {
      if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (state_.row == 0) return best;
    const bool wrapPending = state_.column > screenColumns;
    if (state_.row == row) {
      if (column == 1) consider("\r");
      consider(sequence(column, 'G'));
      if (!wrapPending && column > state_.column) consider(sequence(column - state_.column, 'C'));
      if (!wrapPending && column < state_.column) {
        const int back = state_.column - column;
        if (back <= 3) consider(std::string(static_cast<std::size_t>(back), '\b'));
        consider(sequence(back, 'D'));
      }
    } else if (row == state_.row + 1 && column == 1) {
      // Line feed never scrolls here: the row is at most 25 and the terminal
      // has at least 25 rows.
      consider("\r\n");
    } else if (!wrapPending && column == state_.column) {
      consider(row > state_.row ? sequence(row - state_.row, 'B')
                                : sequence(state_.row - row, 'A'));
    }
    return best;
  }

  static std::string colourChange(const Cell& cell, int foreground, int background) {
    const bool newForeground = cell.foreground != foreground;
    const bool newBackground = cell.background != background;
    if (!newForeground && !newBackground) return {};
    std::string s = "\x1b[";
    if (newForeground) appendNumber(s, foregroundCode(cell.foreground));
    if (newForeground && newBackground) s += ';';
    if (newBackground) appendNumber(s, backgroundCode(cell.background));
    s += 'm';
    return s;
  }

  std::string_view glyph(std::uint8_t character) const {
    if (settings_.utf8) return cp437Utf8(character);
    standIn_ = cp437AsciiStandIn(character);
    return {&standIn_, 1};
  }

  void writeCell(const Cell& cell) {
    out_ += colourChange(cell, state_.foreground, state_.background);
    state_.foreground = cell.foreground;
    state_.background = cell.background;
    out_ += glyph(cell.character);
    ++state_.column;
  }

  const RenderSettings& settings_;
  TerminalState& state_;
  std::string out_;
  mutable char standIn_ = ' ';
};

// Cells are three bytes with no padding, so the grids compare as memory:
// this check runs on every idle poll.
bool sameCells(const Screen& a, const Screen& b) {
  static_assert(sizeof(Cell) == 3 && sizeof(a.cells) == 3 * screenRows * screenColumns);
  return std::memcmp(a.cells.data(), b.cells.data(), sizeof a.cells) == 0;
}

bool sameRow(const Screen& a, const Screen& b, int row) {
  return std::memcmp(&a.at(row, 1), &b.at(row, 1), sizeof(Cell) * screenColumns) == 0;
}

}  // namespace

std::string renderFrame(const Screen* last, const Screen& next, const RenderSettings& settings,
                        TerminalState& state) {
  const bool cursorVisibilityChanged = !last || last->cursorShown != next.cursorShown;
  const bool cursorInPlace =
      !next.cursorShown ||
      (state.row == next.cursorRow && state.column == std::min(next.cursorColumn, screenColumns));
  if (last && !settings.clearBeyond && !cursorVisibilityChanged && cursorInPlace &&
      sameCells(*last, next)) {
    return {};
  }
  FrameWriter writer(settings, state);
  std::string& out = writer.out();
  // Hidden first, so that the cursor never flickers across the cells drawn.
  if (cursorVisibilityChanged && !next.cursorShown) out += "\x1b[?25l";
  if (settings.clearBeyond) writer.clearOutside();
  if (!last) writer.resetAttributes();
  for (int row = 1; row <= screenRows; ++row) {
    if (last && sameRow(*last, next, row)) continue;
    std::array<bool, screenColumns + 1> changed{};
    bool any = false;
    for (int column = 1; column <= screenColumns; ++column) {
      const bool differs = !last || last->at(row, column) != next.at(row, column);
      changed[static_cast<std::size_t>(column)] = differs;
      any = any || differs;
    }
    if (any) writer.writeRow(next, row, changed);
  }
  if (next.cursorShown) writer.placeCursor(next);
  if (cursorVisibilityChanged && next.cursorShown) out += "\x1b[?25h";
  return std::move(out);
}

std::string renderFrame(const Screen* last, const Screen& next, const RenderSettings& settings) {
  TerminalState unknown;
  return renderFrame(last, next, settings, unknown);
}

}  // namespace console
