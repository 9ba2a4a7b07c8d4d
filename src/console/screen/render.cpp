// The diffing renderer. Walks the rows, writes only the cells that look
// different from the last frame, and between two changed cells either moves
// the cursor or rewrites the unchanged cells between them, whichever takes
// fewer bytes. Colours go out as SGR only when the pen changes; a blank
// shows only its background, so it is written in whatever foreground the
// pen has, and a blank whose foreground alone changed is left as it is.
// Coordinates are 1-based screen rows and columns, equal to the terminal's.
//
// It runs on nearly every poll, so the cost of each candidate move is worked
// out from its digits and only the chosen one is written, and the bytes are
// gathered in a fixed buffer before they go to the output string.
#include "console/screen/render.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console/screen/screen.h"
#include "console/screen/terminal_modes.h"
#include "console/text/cp437.h"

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

// The Linux console takes 90-97 as a colour and its intensity bit, and
// 30-37 as a colour alone: a normal foreground after a bright one would
// stay bright there. Normal intensity (22) goes first then, which every
// other terminal takes as the bold it never had ended.
bool dimsThePen(int foreground, int penForeground) {
  return foreground < 8 && penForeground >= 8;
}
constexpr std::string_view normalIntensity = "22;";

// A blank shows its background alone, except under a shown cursor, which
// the VGA text mode and some terminals (VTE's block cursor) draw in the
// cell's foreground.
bool isBlank(const Cell& cell) {
  return cell.character == ' ';
}

// Whether a cell the terminal shows looks like the one wanted; `exact` for
// the cell under a shown cursor, where the foreground counts even for a
// blank.
bool looksLike(const Cell& shown, const Cell& wanted, bool exact) {
  if (shown == wanted) return true;
  return !exact && isBlank(shown) && isBlank(wanted) && shown.background == wanted.background;
}

int digitCount(int n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

// The bytes that show each character code: five bytes a code, so that a
// table costs a page at most.
using GlyphTable = std::array<GlyphBytes, 256>;

GlyphTable makeGlyphTable(bool utf8) {
  GlyphTable table;
  for (std::size_t code = 0; code < table.size(); ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    table[code] = utf8 ? cp437Utf8(c) : GlyphBytes{{cp437AsciiStandIn(c)}, 1};
  }
  return table;
}

// Each table is made when it is first wanted: a program draws with one.
const GlyphTable& glyphTable(bool utf8) {
  if (utf8) {
    static const GlyphTable utf8Table = makeGlyphTable(true);
    return utf8Table;
  }
  static const GlyphTable asciiTable = makeGlyphTable(false);
  return asciiTable;
}

// A way to move the cursor and its length in bytes.
struct Move {
  enum class Kind { Absolute, CarriageReturn, Column, Right, Backspaces, Left, NextLine, Down, Up };
  Kind kind = Kind::Absolute;
  int count = 0;  // the distance, or the column for Column
  int bytes = 0;
};

// Length of CSI n <final>, where n is left out when it is 1.
int sequenceLength(int n) {
  return 3 + (n != 1 ? digitCount(n) : 0);
}

// Length of CSI row;column H, with the defaults of 1 left out.
int positionLength(int row, int column) {
  if (row == 1 && column == 1) return 3;
  return 3 + digitCount(row) + (column != 1 ? 1 + digitCount(column) : 0);
}

// The screen's rows that the terminal has.
int paintedRows(const RenderSettings& settings) {
  return std::min(settings.terminalRows, screenRows);
}

// Everything put is in `out` once the writer is gone. Each cell written is
// also recorded, as the terminal then shows it, in `keep` when given.
class FrameWriter {
 public:
  FrameWriter(const RenderSettings& settings, TerminalState& state, std::string& out,
              const Screen& next, Screen* keep)
      : settings_(settings),
        state_(state),
        out_(out),
        glyphs_(glyphTable(settings.utf8)),
        keep_(keep),
        cursorRow_(next.cursorShown ? next.cursorRow : 0),
        cursorColumn_(std::min(next.cursorColumn, screenColumns)) {}
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;
  ~FrameWriter() { flush(); }

  void put(std::string_view bytes) {
    if (used_ + bytes.size() > buffer_.size()) flush();
    if (bytes.size() > buffer_.size()) {
      out_ += bytes;
      return;
    }
    std::copy(bytes.begin(), bytes.end(), buffer_.begin() + used_);
    used_ += bytes.size();
  }

  void clearOutside() {
    // Cleared in the terminal's default colours: that area is not ours.
    put(console::resetAttributes);
    state_.foreground = state_.background = -1;
    if (settings_.terminalColumns > screenColumns) {
      for (int row = 1; row <= paintedRows(settings_); ++row) {
        moveAbsolute(row, screenColumns + 1);
        put("\x1b[K");
      }
    }
    if (settings_.terminalRows > screenRows) {
      moveAbsolute(screenRows + 1, 1);
      put("\x1b[J");
    }
  }

  void resetAttributes() {
    put(console::resetAttributes);
    state_.foreground = state_.background = -1;
  }

  // Writes the cells of one row that look different from `last` (all of
  // them when there is no `last`). Unchanged blocks of cells are passed over
  // as memory.
  void writeRow(const Cell* last, const Screen& next, int row) {
    constexpr std::size_t block = 8;
    static_assert(screenColumns % block == 0);
    const Cell* cells = &next.at(row, 1);
    for (std::size_t start = 0; start < screenColumns; start += block) {
      if (last && std::memcmp(last + start, cells + start, block * sizeof(Cell)) == 0) continue;
      for (std::size_t i = start; i < start + block; ++i) {
        const int column = static_cast<int>(i) + 1;
        if (last && looksLike(last[i], cells[i], exactAt(row, column))) continue;
        reach(next, row, column);
        writeCell(cells[i]);
      }
    }
  }

  // Puts the cursor where the screen shows it; a cursor at the pending-wrap
  // position shows on column 80.
  void placeCursor(const Screen& next) {
    const int column = next.cursorColumn > screenColumns ? screenColumns : next.cursorColumn;
    if (state_.row != next.cursorRow || state_.column != column) {
      writeMove(cheapestMove(next.cursorRow, column), next.cursorRow, column);
      state_.row = next.cursorRow;
      state_.column = column;
    }
  }

 private:
  // Brings the cursor to (row, column), moving it or rewriting the unchanged
  // cells before it on the same row, whichever is shorter.
  void reach(const Screen& next, int row, int column) {
    if (state_.row == row && state_.column == column) return;
    const Move move = cheapestMove(row, column);
    if (state_.row == row && state_.column >= 1 && state_.column < column &&
        bridgeLength(next, row, column, move.bytes) < move.bytes) {
      for (int c = state_.column; c < column; ++c) writeCell(next.at(row, c));
      return;
    }
    writeMove(move, row, column);
    state_.row = row;
    state_.column = column;
  }

  // The bytes that rewrite the cells from the cursor up to `column`, counted
  // only until they reach `limit`.
  int bridgeLength(const Screen& next, int row, int column, int limit) const {
    int bytes = 0;
    int foreground = state_.foreground;
    int background = state_.background;
    for (int c = state_.column; c < column && bytes < limit; ++c) {
      const Cell& cell = next.at(row, c);
      const bool newForeground = needsForeground(cell, foreground, exactAt(row, c));
      bytes += colourChangeLength(cell, newForeground, foreground, background);
      if (newForeground) foreground = cell.foreground;
      background = cell.background;
      bytes += static_cast<int>(glyphs_[cell.character].length);
    }
    return bytes;
  }

  // Whether the cell at (row, column) is under the cursor the frame shows.
  bool exactAt(int row, int column) const { return row == cursorRow_ && column == cursorColumn_; }

  // Whether writing the cell needs the pen's foreground changed: not for a
  // blank away from the cursor, once the pen's foreground is known.
  static bool needsForeground(const Cell& cell, int penForeground, bool exact) {
    if (cell.foreground == penForeground) return false;
    return exact || !isBlank(cell) || penForeground < 0;
  }

  void moveAbsolute(int row, int column) {
    writeMove(Move{}, row, column);
    state_.row = row;
    state_.column = column;
  }

  // The shortest bytes that move the cursor from where the terminal has it;
  // of equal lengths the first considered wins. After a write in column 80
  // the terminal's wrap is pending and the terminals differ in what a
  // relative move does then, so only absolute moves and carriage return are
  // used from there.
  Move cheapestMove(int row, int column) const {
    using Kind = Move::Kind;
    Move best{Kind::Absolute, 0, positionLength(row, column)};
    auto consider = [&best](Kind kind, int count, int bytes) {
      if (bytes < best.bytes) best = Move{kind, count, bytes};
    };
    if (state_.row == 0) return best;
    const bool wrapPending = state_.column > screenColumns;
    if (state_.row == row) {
      if (column == 1) consider(Kind::CarriageReturn, 0, 1);
      consider(Kind::Column, column, sequenceLength(column));
      if (!wrapPending && column > state_.column) {
        const int forward = column - state_.column;
        consider(Kind::Right, forward, sequenceLength(forward));
      }
      if (!wrapPending && column < state_.column) {
        const int back = state_.column - column;
        if (back <= 3) consider(Kind::Backspaces, back, back);
        consider(Kind::Left, back, sequenceLength(back));
      }
    } else if (row == state_.row + 1 && column == 1) {
      // Line feed never scrolls here: the row is one the terminal has.
      consider(Kind::NextLine, 0, 2);
    } else if (!wrapPending && column == state_.column) {
      if (row > state_.row) {
        consider(Kind::Down, row - state_.row, sequenceLength(row - state_.row));
      } else {
        consider(Kind::Up, state_.row - row, sequenceLength(state_.row - row));
      }
    }
    return best;
  }

  void writeMove(const Move& move, int row, int column) {
    switch (move.kind) {
      case Move::Kind::Absolute:
        put("\x1b[");
        if (row != 1 || column != 1) {
          putNumber(row);
          if (column != 1) {
            put(";");
            putNumber(column);
          }
        }
        put("H");
        break;
      case Move::Kind::CarriageReturn:
        put("\r");
        break;
      case Move::Kind::Column:
        writeSequence(move.count, 'G');
        break;
      case Move::Kind::Right:
        writeSequence(move.count, 'C');
        break;
      case Move::Kind::Backspaces:
        put(std::string_view("\b\b\b").substr(0, static_cast<std::size_t>(move.count)));
        break;
      case Move::Kind::Left:
        writeSequence(move.count, 'D');
        break;
      case Move::Kind::NextLine:
        put("\r\n");
        break;
      case Move::Kind::Down:
        writeSequence(move.count, 'B');
        break;
      case Move::Kind::Up:
        writeSequence(move.count, 'A');
        break;
    }
  }

  void writeSequence(int n, char final) {
    put("\x1b[");
    if (n != 1) putNumber(n);
    put(std::string_view(&final, 1));
  }

  static int colourChangeLength(const Cell& cell, bool newForeground, int foreground,
                                int background) {
    const bool newBackground = cell.background != background;
    if (!newForeground && !newBackground) return 0;
    const bool dims = newForeground && dimsThePen(cell.foreground, foreground);
    return 3 + (dims ? static_cast<int>(normalIntensity.size()) : 0) +
           (newForeground ? digitCount(foregroundCode(cell.foreground)) : 0) +
           (newForeground && newBackground ? 1 : 0) +
           (newBackground ? digitCount(backgroundCode(cell.background)) : 0);
  }

  void writeCell(const Cell& cell) {
    const bool newForeground =
        needsForeground(cell, state_.foreground, exactAt(state_.row, state_.column));
    const bool newBackground = cell.background != state_.background;
    if (newForeground || newBackground) {
      put("\x1b[");
      if (newForeground && dimsThePen(cell.foreground, state_.foreground)) put(normalIntensity);
      if (newForeground) putNumber(foregroundCode(cell.foreground));
      if (newForeground && newBackground) put(";");
      if (newBackground) putNumber(backgroundCode(cell.background));
      put("m");
      if (newForeground) state_.foreground = cell.foreground;
      state_.background = cell.background;
    }
    if (keep_) {
      keep_->at(state_.row, state_.column) =
          Cell{cell.character, static_cast<std::uint8_t>(state_.foreground), cell.background};
    }
    // All four bytes are copied, a fixed size, and only `length` kept.
    const GlyphBytes& glyph = glyphs_[cell.character];
    if (used_ + glyph.bytes.size() > buffer_.size()) flush();
    std::copy(glyph.bytes.begin(), glyph.bytes.end(), buffer_.begin() + used_);
    used_ += glyph.length;
    ++state_.column;
  }

  void putNumber(int n) {
    constexpr std::size_t widest = 11;
    if (used_ + widest > buffer_.size()) flush();
    const auto result = std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), n);
    used_ = static_cast<std::size_t>(result.ptr - buffer_.data());
  }

  void flush() {
    out_.append(buffer_.data(), used_);
    used_ = 0;
  }

  const RenderSettings& settings_;
  TerminalState& state_;
  std::string& out_;
  const GlyphTable& glyphs_;
  Screen* keep_;
  // Where the frame shows its cursor; row 0 when it is hidden.
  int cursorRow_;
  int cursorColumn_;
  // Bytes go to `out_` in runs from here: appending a byte or two at a time
  // to the string costs more than the work that chooses them.
  std::array<char, 512> buffer_{};
  std::size_t used_ = 0;
};

// Cells are three bytes with no padding, so rows compare as memory.
bool sameRow(const Screen& a, const Screen& b, int row) {
  static_assert(sizeof(Cell) == 3 && sizeof(a.cells) == 3 * screenCells);
  return std::memcmp(&a.at(row, 1), &b.at(row, 1), sizeof(Cell) * screenColumns) == 0;
}

// Appends the bytes from `last` to `next`; when `keep` is given, what the
// terminal then shows is recorded in it (`keep` may be `last` itself).
void paint(const Screen* last, const Screen& next, const RenderSettings& settings,
           TerminalState& state, std::string& out, Screen* keep) {
  const bool cursorVisibilityChanged = !last || last->cursorShown != next.cursorShown;
  FrameWriter writer(settings, state, out, next, keep);
  // Hidden first, so that the cursor never flickers across the cells drawn.
  if (cursorVisibilityChanged && !next.cursorShown) {
    writer.put(modeSequence(DecMode::CursorVisible, false));
  }
  if (settings.clearBeyond) writer.clearOutside();
  if (!last) writer.resetAttributes();
  for (int row = 1; row <= paintedRows(settings); ++row) {
    if (last && sameRow(*last, next, row)) continue;
    writer.writeRow(last ? &last->at(row, 1) : nullptr, next, row);
  }
  if (next.cursorShown) writer.placeCursor(next);
  if (cursorVisibilityChanged && next.cursorShown) {
    writer.put(modeSequence(DecMode::CursorVisible, true));
  }
  if (keep) {
    keep->cursorRow = next.cursorRow;
    keep->cursorColumn = next.cursorColumn;
    keep->cursorShown = next.cursorShown;
  }
}

}  // namespace

std::string renderFrame(const Screen* last, const Screen& next, const RenderSettings& settings,
                        TerminalState& state) {
  std::string out;
  paint(last, next, settings, state, out, nullptr);
  return out;
}

void renderUpdate(Screen& shown, const Screen& next, const RenderSettings& settings,
                  TerminalState& state, std::string& out) {
  paint(&shown, next, settings, state, out, &shown);
}

void renderRepaint(Screen& shown, const Screen& next, const RenderSettings& settings,
                   TerminalState& state, std::string& out) {
  shown = next;
  paint(nullptr, next, settings, state, out, &shown);
}

}  // namespace console
