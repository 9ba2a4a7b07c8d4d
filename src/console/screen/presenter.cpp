// Presenting the screen model on the terminal, and the terminal's last bytes.
#include "console/screen/presenter.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "console/screen/render.h"
#include "console/screen/screen.h"
#include "console/screen/terminal.h"
#include "console/screen/terminal_modes.h"

namespace console {

namespace {

// xterm's window operation "resize to rows x columns", asking for 80x25 or
// more in each direction, so that no terminal is asked to shrink. Terminals
// that do not allow it ignore it; then the notice stays the answer.
std::string sizeRequest(TerminalSize size) {
  return "\x1b[8;" + std::to_string(std::max(size.rows, screenRows)) + ";" +
         std::to_string(std::max(size.columns, screenColumns)) + "t";
}

// The notice's paragraphs, in the order shown, each a list of words that
// a line may not break.
struct NoticeParagraph {
  std::vector<std::string> words;
  int keep;  // when rows are short: 1 is kept always, leastKept given up first
};
constexpr int leastKept = 4;

std::string sizeText(int columns, int rows) {
  return std::to_string(columns) + " x " + std::to_string(rows);
}

// The notice for a terminal of `size` that needs `rowsNeeded` rows and 80
// columns; `leaving` when the program ends with it, which needs no ESC.
std::vector<NoticeParagraph> noticeParagraphs(TerminalSize size, int rowsNeeded, bool leaving) {
  std::vector<NoticeParagraph> paragraphs = {
      {{"Please", "make", "the", "window", "at", "least",
        sizeText(screenColumns, rowsNeeded) + "."},
       1},
      {{"It", "is", sizeText(size.columns, size.rows), "now."}, 3},
  };
  if (size.rows < rowsNeeded) {
    paragraphs.push_back(
        {{"To", "get", std::to_string(rowsNeeded), "rows,", "make", "the", "window", "taller",
          "or,", "in", "tmux,", "turn", "its", "status", "line", "off."},
         leastKept});
  }
  if (!leaving) paragraphs.push_back({{"Press", "ESC", "to", "leave."}, 2});
  return paragraphs;
}

// Words joined into lines of at most `width` characters; a word longer
// than that is cut.
std::vector<std::string> wrap(const std::vector<std::string>& words, int width) {
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines;
  for (const std::string& word : words) {
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= limit) {
      lines.back() += " " + word;
      continue;
    }
    for (std::size_t from = 0; from < word.size(); from += limit) {
      lines.push_back(word.substr(from, limit));
    }
  }
  return lines;
}

// The notice for a terminal too small for the screen: its paragraphs
// wrapped to the terminal's width, and as many of them as its rows take, the
// least needed left out first. Nothing is written past the last column or
// row, so that nothing wraps or scrolls.
std::string tooSmallNotice(TerminalSize size, int rowsNeeded = screenRows, bool leaving = false) {
  std::vector<NoticeParagraph> paragraphs = noticeParagraphs(size, rowsNeeded, leaving);
  std::vector<std::vector<std::string>> wrapped;
  int rows = 0;
  for (const NoticeParagraph& paragraph : paragraphs) {
    wrapped.push_back(wrap(paragraph.words, std::min(size.columns, screenColumns)));
    rows += static_cast<int>(wrapped.back().size());
  }
  for (int keep = leastKept; keep > 1 && rows > size.rows; --keep) {
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      if (paragraphs[i].keep != keep) continue;
      rows -= static_cast<int>(wrapped[i].size());
      wrapped[i].clear();
    }
  }
  std::string notice = std::string(resetAttributes) + "\x1b[H\x1b[2J";
  int row = 0;
  for (const std::vector<std::string>& lines : wrapped) {
    for (const std::string& line : lines) {
      if (++row > std::max(size.rows, 1)) return notice;
      if (row > 1) notice += "\r\n";
      notice += line;
    }
  }
  return notice;
}

bool blank(const Cell& cell) {
  return cell.character == ' ' || cell.character == 0 || cell.character == 255;
}

// The last row with any text, 0 when the screen is blank.
int lastRowWithText(const Screen& screen) {
  for (int row = screenRows; row >= 1; --row) {
    for (int column = 1; column <= screenColumns; ++column) {
      if (!blank(screen.at(row, column))) return row;
    }
  }
  return 0;
}

// The row the end position is taken from: the last row with text, or
// noticeRow while the screen cannot be seen.
constexpr int noticeRow = -1;
int endRow(const Screen& screen, bool hidden) {
  return hidden ? noticeRow : lastRowWithText(screen);
}

// Where the cursor goes when the program ends: the start of the row below
// the last row with text. A line feed from that row gets there even when it
// is the terminal's bottom row (which then scrolls up by one), so that the
// shell's prompt follows the text instead of overwriting it.
std::string endPosition(int row) {
  if (row == noticeRow) return "\r\n";
  if (row == 0) return "\x1b[H";
  return "\x1b[" + std::to_string(row) + "H\r\n";
}

}  // namespace

void Presenter::forgetShown() {
  shown_.reset();
  terminalState_ = TerminalState{};
}

void Presenter::present(const Screen& screen, double now) {
  show(screen, now, screenRows);
}

void Presenter::show(const Screen& screen, double now, int rowsNeeded) {
  std::string& bytes = bytes_;
  bytes.clear();
  if (terminal_.takeRepaintRequest()) {
    forgetShown();
    // A stop put the terminal back, mouse reporting included, and the shell
    // may have written over the notice too.
    mouseReportingOn_ = false;
    noticeShown_ = false;
  }
  if (terminal_.canReportMouse() && mouseReportingWanted_ != mouseReportingOn_) {
    bytes += mouseReportingWanted_ ? switchOn(mouseReporting) : switchOff(mouseReporting);
    mouseReportingOn_ = mouseReportingWanted_;
  } else if (mouseReportingOn_ && motionRenewalWanted_) {
    bytes += modeSequence(DecMode::MouseAnyMotion, true);
  }
  motionRenewalWanted_ = false;
  const TerminalSize size = terminal_.size();
  if (size.rows < rowsNeeded || size.columns < screenColumns) {
    if (firstPresent_ && terminal_.quirks().growsOnRequest) {
      bytes += sizeRequest(size);
      sizeRequestEnds_ = now + sizeRequestSeconds;
    }
    hidden_ = true;
    const bool noticeCurrent =
        noticeShown_ && size.rows == noticeSize_.rows && size.columns == noticeSize_.columns;
    if (now >= sizeRequestEnds_ && !noticeCurrent) {
      bytes += tooSmallNotice(size);
      noticeShown_ = true;
      noticeSize_ = size;
      forgetShown();
    }
  } else {
    hidden_ = false;
    noticeShown_ = false;
    RenderSettings settings;
    settings.utf8 = terminal_.utf8();
    settings.clearBeyond = clearBeyond_ || !shown_;
    settings.terminalRows = size.rows;
    settings.terminalColumns = size.columns;
    if (shown_) {
      renderUpdate(*shown_, screen, settings, terminalState_, bytes);
    } else {
      renderRepaint(shown_.emplace(), screen, settings, terminalState_, bytes);
    }
    clearBeyond_ = false;
  }
  firstPresent_ = false;
  if (bytes.empty()) return;
  // The end position changes only with what the terminal shows, that is
  // with bytes written: a present that writes none has nothing to look at.
  // While they are on their way the terminal shows the last frame, this
  // one or part of each, so a signal that ends the program then parks the
  // cursor below the lower of the two.
  const int row = endRow(screen, hidden_);
  const bool moved = row != endRow_;
  if (moved && endRow_) terminal_.setEndPosition(endPosition(std::max(row, *endRow_)));
  terminal_.write(bytes);
  if (moved) {
    terminal_.setEndPosition(endPosition(row));
    endRow_ = row;
  }
}

// The last screen stays on the terminal, so it needs only the rows down to
// where the cursor is left, whatever the terminal's height: the help screen
// shown before the program ends is seen whole in a terminal of 80x22. A
// notice already up stays instead, as the answer the player saw.
void Presenter::finish(Screen screen, double now) {
  screen.cursorShown = true;
  const int rowsUsed =
      std::max(std::min(lastRowWithText(screen) + 1, screenRows), screen.cursorRow);
  const TerminalSize size = terminal_.size();
  int row = 0;
  if (firstPresent_ && (size.rows < rowsUsed || size.columns < screenColumns)) {
    row = showWhatFits(screen, size, rowsUsed);
  } else {
    show(screen, now, noticeShown_ ? screenRows : rowsUsed);
    row = endRow(screen, hidden_);
  }
  std::string bytes(resetAttributes);
  if (mouseReportingOn_) bytes += switchOff(mouseReporting);
  mouseReportingOn_ = false;
  bytes += endPosition(row);
  bytes += modeSequence(DecMode::CursorVisible, true);
  terminal_.write(bytes);
}

// The program ends at its first present (the help screen, asked for or
// shown for an option it does not know) in a terminal too small for that
// screen: no request to grow, since nothing more is to come, and never a
// blank terminal. With 80 columns, the rows that fit, above a row for the
// shell; with fewer, the notice, without the ESC that the end makes
// needless. The row to leave the cursor below.
int Presenter::showWhatFits(const Screen& screen, TerminalSize size, int rowsNeeded) {
  firstPresent_ = false;
  std::string bytes;
  if (size.columns < screenColumns || size.rows < 2) {
    hidden_ = noticeShown_ = true;
    bytes = tooSmallNotice(size, rowsNeeded, true);
    terminal_.write(bytes);
    return noticeRow;
  }
  // The rows from the terminal's last on are the screen's last row, which
  // nothing is written on but the clearing.
  Screen fitted = screen;
  fitted.cursorShown = false;
  for (int r = size.rows; r < screenRows; ++r) {
    std::copy_n(&screen.at(screenRows, 1), screenColumns, &fitted.at(r, 1));
  }
  RenderSettings settings;
  settings.utf8 = terminal_.utf8();
  settings.clearBeyond = true;
  settings.terminalRows = size.rows;
  settings.terminalColumns = size.columns;
  renderRepaint(shown_.emplace(), fitted, settings, terminalState_, bytes);
  terminal_.write(bytes);
  return std::min(lastRowWithText(fitted), size.rows - 1);
}

}  // namespace console
