// Presenting the screen model on the terminal, and the terminal's last bytes.
#include "console/presenter.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "console/render.h"
#include "console/screen.h"
#include "console/terminal_modes.h"

namespace console {

namespace {

// xterm's window operation "resize to 25 rows of 80 columns". Terminals that
// do not allow it ignore it; then the notice stays the answer.
constexpr std::string_view sizeRequest = "\x1b[8;25;80t";

std::string tooSmallNotice(TerminalSize size) {
  // Short lines, so that the notice reads in any window it is shown in.
  return std::string(resetAttributes) +
         "\x1b[H\x1b[2JPlease make the window\r\nat least 80 x 25.\r\nIt is " +
         std::to_string(size.columns) + " x " + std::to_string(size.rows) + " now.";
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
  }
  const TerminalSize size = terminal_.size();
  if (size.rows < screenRows || size.columns < screenColumns) {
    if (firstPresent_) {
      bytes += sizeRequest;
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
      bytes += renderFrame(nullptr, screen, settings, terminalState_);
      shown_ = screen;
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

void Presenter::finish(Screen screen, double now) {
  screen.cursorShown = true;
  present(screen, now);
  std::string bytes(resetAttributes);
  if (mouseReportingOn_) bytes += switchOff(mouseReporting);
  mouseReportingOn_ = false;
  bytes += endPosition(endRow(screen, hidden_));
  bytes += modeSequence(DecMode::CursorVisible, true);
  terminal_.write(bytes);
}

}  // namespace console
