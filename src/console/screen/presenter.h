// Presenting: keeps what the terminal shows and brings it to show the screen
// model, writing only what changed, in one write per present. It owns the
// terminal-side state around the cells: the cursor and pen as last left, the
// mouse reporting modes, the too-small notice, and the final bytes at the
// end of the program. Rows and columns are the screen's, 1-based, which are
// also the terminal's.
#pragma once

#include <optional>
#include <string>

#include "console/screen/render.h"
#include "console/screen/screen.h"
#include "console/screen/terminal.h"

namespace console {

class Presenter {
 public:
  explicit Presenter(Terminal& terminal) : terminal_(terminal) {}

  // Shows `screen` on the terminal, or the too-small notice while the
  // terminal is smaller than 80x25. `now` is the time in seconds on a steady
  // clock: a terminal found small at the first present is asked once to
  // grow to at least 80x25, and given until sizeRequestSeconds later to do
  // so before the notice goes up.
  void present(const Screen& screen, double now);
  // The screen was cleared: the next present also clears the terminal
  // outside the 80x25 area.
  void screenCleared() { clearBeyond_ = true; }
  // Whether the terminal should report the mouse; applied at the next present.
  void setMouseReporting(bool on) { mouseReportingWanted_ = on; }
  // Any-motion reporting switched on again at the next present, while the
  // mouse is reported (TerminalQuirks::motionStopsAfterKeys).
  void renewMotionReporting() { motionRenewalWanted_ = true; }
  // Whether the screen cannot be seen (too small, or waiting to be resized):
  // input typed meanwhile is not meant for it.
  bool screenHidden() const { return hidden_; }
  // When the next present is due to change the terminal with no input: the
  // end of the wait for a size request, while the notice waits for it.
  std::optional<double> dueAt() const {
    if (hidden_ && !noticeShown_) return sizeRequestEnds_;
    return std::nullopt;
  }
  // The final present: the screen stays, the modes the program switched go
  // back, and the terminal's cursor is left at the start of the row below
  // the last row with any text. A terminal with fewer than 25 rows shows
  // the screen when it has all the rows down to there, unless the notice
  // is up; a program that ends at its first present in a terminal smaller
  // than that shows the rows that fit, or in fewer than 80 columns the
  // notice, without its ESC.
  void finish(Screen screen, double now);

  // How long a terminal asked to become 80x25 is given to do so.
  static constexpr double sizeRequestSeconds = 0.25;

 private:
  // The present, for a terminal of at least 80 columns and rowsNeeded rows.
  void show(const Screen& screen, double now, int rowsNeeded);
  int showWhatFits(const Screen& screen, TerminalSize size, int rowsNeeded);
  void forgetShown();

  Terminal& terminal_;
  std::optional<Screen> shown_;  // what the terminal shows, when known
  TerminalState terminalState_;  // its cursor and pen, as far as known
  bool clearBeyond_ = false;
  std::string bytes_;  // kept between presents for its capacity

  bool mouseReportingWanted_ = false;
  bool mouseReportingOn_ = false;
  bool motionRenewalWanted_ = false;

  bool firstPresent_ = true;
  double sizeRequestEnds_ = 0.0;  // until when a size request is waited for
  bool hidden_ = false;
  bool noticeShown_ = false;
  TerminalSize noticeSize_;    // the size the notice was written for
  std::optional<int> endRow_;  // the row of the end position last given to the terminal
};

}  // namespace console
