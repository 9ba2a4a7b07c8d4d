// A small terminal interpreter for tests: xterm's rules for the few
// sequences a renderer may use (cursor moves, SGR colours, erasing, cursor
// visibility, UTF-8 text) with deferred wrap. It records as faults whatever
// would mean different things on different terminals: relative moves and
// writes while a wrap is pending, a line feed that would scroll, a move
// below the last row, control bytes written as text, sequences outside that
// set. Cells start as '.' in default colours; the colours may be taken as
// the Linux console takes them instead (Colours). Rows and columns are
// 1-based.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace fakes {

// Bytes of terminal output go in through run(), which splits them into text, control bytes and
// escape sequences and applies them to a grid of cells. print() and escape() share one cursor, one
// pair of current colours and one wrap flag, so what a byte does depends on those before it. That
// state lasts from one run() to the next, so output can be fed in portions, provided no character
// or sequence is split between two of them. Doubtful output is noted in faults and interpretation
// goes on, so a caller has to look at faults as well as at the cells.
struct TermCell {
  // Erasing leaves ' ', so a '.' shows a cell that was neither written nor erased.
  char32_t glyph = U'.';
  int foreground = -1;  // ANSI 0-15 (8-15 bright), -1 default
  int background = -1;  // ANSI 0-7, -1 default
};

// How the SGR colours combine: as xterm and nearly every terminal take
// them, or as the Linux console does, where 90-97 set a colour and an
// intensity bit besides, which 30-37 leave as it is and only 22 (or a reset)
// clears: a normal colour written after a bright one shows bright there.
enum class Colours { Xterm, LinuxConsole };

class MiniTerminal {
 public:
  MiniTerminal(int rows, int columns, Colours colours = Colours::Xterm)
      : rows_(rows),
        columns_(columns),
        colours_(colours),
        cells_(static_cast<std::size_t>(rows * columns)) {}

  void run(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = escape(bytes, i);
      } else if (b == '\r') {
        column_ = 1;
        wrapPending_ = false;
        ++i;
      } else if (b == '\n') {
        // The column stays as it is; only a carriage return goes back to column 1.
        if (row_ == rows_)
          faults.push_back("line feed on the bottom row scrolls");
        else
          ++row_;
        wrapPending_ = false;
        ++i;
      } else if (b == '\b') {
        if (wrapPending_) faults.push_back("backspace with wrap pending");
        if (column_ > 1) --column_;
        ++i;
      } else if (b < 0x20 || b == 0x7f) {
        faults.push_back("control byte " + std::to_string(b) + " written");
        ++i;
      } else {
        // The lead byte gives the length and the top bits, and each byte after it adds six more:
        // E2 94 80 goes from 0x2 to 0x94 to 0x2500.
        char32_t c = b;
        std::size_t length = 1;
        if (b >= 0xE0) {
          length = 3;
          c = b & 0x0FU;
        } else if (b >= 0xC0) {
          length = 2;
          c = b & 0x1FU;
        }
        for (std::size_t k = 1; k < length; ++k) {
          c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3FU);
        }
        print(c);
        i += length;
      }
    }
  }

  const TermCell& at(int row, int column) const {
    // Cells lie row after row: with 80 columns, row 2 column 1 is index 80. Nothing checks the
    // range, so row and column must be on the screen.
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  // A row's glyphs from a column on, length of them; '?' for any beyond ASCII.
  std::string text(int row, int column = 1, int length = -1) const {
    // A negative length means up to the row's end; otherwise the text is cut there, so 5 from
    // column 78 of 80 gives 3 glyphs.
    const int last = length < 0 ? columns_ : std::min(columns_, column + length - 1);
    std::string out;
    for (int c = column; c <= last; ++c) {
      const char32_t g = at(row, c).glyph;
      out += g < 128 ? static_cast<char>(g) : '?';
    }
    return out;
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursorShown() const { return cursorShown_; }

  std::vector<std::string> faults;

 private:
  TermCell& cell(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }

  void print(char32_t c) {
    if (wrapPending_) {
      faults.push_back("a character written with wrap pending wraps (or scrolls)");
      wrapPending_ = false;
      column_ = 1;
      if (row_ < rows_) ++row_;
    }
    cell(row_, column_) = TermCell{c, foreground_, background_};
    if (column_ == columns_) {
      wrapPending_ = true;
    } else {
      ++column_;
    }
  }

  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      faults.push_back("escape that is not CSI");
      return i + 1;
    }
    std::size_t j = i + 2;
    bool privateMode = false;
    if (j < bytes.size() && bytes[j] == '?') {
      privateMode = true;
      ++j;
    }
    std::vector<int> params;
    int value = -1;
    for (; j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';'); ++j) {
      if (bytes[j] == ';') {
        params.push_back(value);
        value = -1;
      } else {
        value = (value < 0 ? 0 : value * 10) + (bytes[j] - '0');
      }
    }
    params.push_back(value);
    const char final = j < bytes.size() ? bytes[j] : '\0';
    auto param = [&](std::size_t k, int fallback) {
      return k < params.size() && params[k] > 0 ? params[k] : fallback;
    };
    const bool wasPending = wrapPending_;
    if (privateMode) {
      if (final == 'h' && param(0, 0) == 25)
        cursorShown_ = true;
      else if (final == 'l' && param(0, 0) == 25)
        cursorShown_ = false;
      else
        faults.push_back("private mode " + std::to_string(param(0, 0)));
      return j + 1;
    }
    switch (final) {
      case 'H':
        if (param(0, 1) > rows_) faults.push_back("a move below the last row");
        row_ = std::min(param(0, 1), rows_);
        column_ = std::min(param(1, 1), columns_);
        break;
      case 'G':
        column_ = std::min(param(0, 1), columns_);
        break;
      case 'C':
      case 'D':
      case 'A':
      case 'B':
        if (wasPending)
          faults.push_back(std::string("relative move ") + final + " with wrap pending");
        if (final == 'C') column_ = std::min(column_ + param(0, 1), columns_);
        if (final == 'D') column_ = std::max(column_ - param(0, 1), 1);
        if (final == 'A') row_ = std::max(row_ - param(0, 1), 1);
        if (final == 'B') row_ = std::min(row_ + param(0, 1), rows_);
        break;
      case 'K':
        for (int c = column_; c <= columns_; ++c) cell(row_, c) = TermCell{U' ', -1, background_};
        break;
      case 'J':
        for (int c = column_; c <= columns_; ++c) cell(row_, c) = TermCell{U' ', -1, background_};
        for (int r = row_ + 1; r <= rows_; ++r) {
          for (int c = 1; c <= columns_; ++c) cell(r, c) = TermCell{U' ', -1, background_};
        }
        break;
      case 'm':
        for (int p : params) {
          if (p <= 0) {
            foreground_ = background_ = -1;
            intense_ = false;
          } else if (p == 22) {
            intense_ = false;
            if (foreground_ >= 0 && colours_ == Colours::LinuxConsole) foreground_ &= 7;
          } else if (p >= 30 && p <= 37) {
            foreground_ = p - 30 + (intense_ ? 8 : 0);
          } else if (p >= 90 && p <= 97) {
            foreground_ = p - 90 + 8;
            intense_ = colours_ == Colours::LinuxConsole;
          } else if (p >= 40 && p <= 47) {
            background_ = p - 40;
          } else {
            faults.push_back("SGR " + std::to_string(p));
          }
        }
        return j + 1;
      default:
        faults.push_back(std::string("CSI final ") + final);
    }
    wrapPending_ = false;
    return j + 1;
  }

  int rows_;
  int columns_;
  Colours colours_;
  std::vector<TermCell> cells_;
  int row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;
  bool cursorShown_ = true;
  int foreground_ = -1;
  int background_ = -1;
  bool intense_ = false;  // the Linux console's intensity bit
};

}  // namespace fakes
