// The console's side that meets the terminal: presenting the screen model,
// reading keys and mouse reports, and ending the program. Rows and columns
// are the screen's, 1-based, which are also the terminal's.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "console/console.h"
#include "console/render.h"

namespace console {

namespace {

// How long pollKey waits on the terminal when no key is pending: the
// program's polling loops call it without pause, and this keeps them from
// spinning a core. Input ends the wait at once.
constexpr int idleWaitMilliseconds = 10;

// xterm mouse reporting: buttons (1000), any motion (1003), SGR encoding
// (1006). Switched on in that order and off in the reverse order.
constexpr std::string_view mouseOn = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view mouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

std::string tooSmallNotice(TerminalSize size) {
  // Short lines, so that the notice reads in any window it is shown in.
  return "\x1b[0m\x1b[H\x1b[2JPlease make the window\r\nat least 80 x 25.\r\nIt is " +
         std::to_string(size.columns) + " x " + std::to_string(size.rows) + " now.";
}

bool blank(const Cell& cell) {
  return cell.character == ' ' || cell.character == 0 || cell.character == 255;
}

}  // namespace

void Console::forgetShown() {
  shown_.reset();
  terminalState_ = TerminalState{};
}

void Console::present() {
  std::string& bytes = presentBytes_;
  bytes.clear();
  if (terminal_.takeRepaintRequest()) {
    forgetShown();
    // A stop put the terminal back, mouse reporting included.
    mouseReportingOn_ = false;
  }
  if (terminal_.canReportMouse() && mouseReportingWanted_ != mouseReportingOn_) {
    bytes += mouseReportingWanted_ ? mouseOn : mouseOff;
    mouseReportingOn_ = mouseReportingWanted_;
  }
  const TerminalSize size = terminal_.size();
  if (size.rows < screenRows || size.columns < screenColumns) {
    if (!tooSmallNoticeShown_ || size.rows != noticeSize_.rows ||
        size.columns != noticeSize_.columns) {
      bytes += tooSmallNotice(size);
      tooSmallNoticeShown_ = true;
      noticeSize_ = size;
      forgetShown();
    }
  } else {
    tooSmallNoticeShown_ = false;
    // Untouched since the last frame, the screen needs no bytes: the
    // terminal's cursor was left where the screen shows it.
    if (!shown_ || screenTouched_) {
      RenderSettings settings;
      settings.utf8 = terminal_.utf8();
      settings.clearBeyond = clearedSincePresent_ || !shown_;
      settings.terminalRows = size.rows;
      settings.terminalColumns = size.columns;
      if (shown_) {
        renderUpdate(*shown_, screen_, touchedRows_, settings, terminalState_, bytes);
      } else {
        bytes += renderFrame(nullptr, screen_, settings, terminalState_);
        shown_ = screen_;
      }
      screenTouched_ = false;
      touchedRows_ = 0;
    }
    clearedSincePresent_ = false;
  }
  if (!bytes.empty()) terminal_.write(bytes);
}

Text Console::pollKey() {
  present();
  if (keys_.empty()) pumpInput(inputWaitMilliseconds());
  if (tooSmallNoticeShown_) {
    // Typed while the screen could not be seen.
    keys_.clear();
    return {};
  }
  if (keys_.empty()) return {};
  Text key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

// The idle wait, or less when held bytes are due to be given up sooner.
int Console::inputWaitMilliseconds() const {
  if (!decoder_.holding()) return idleWaitMilliseconds;
  const double remaining = decoder_.holdDeadline() - time_.monotonicSeconds();
  const double milliseconds = std::ceil(remaining * 1000.0);
  return static_cast<int>(std::clamp(milliseconds, 0.0, double{idleWaitMilliseconds}));
}

void Console::pumpInput(int waitMilliseconds) {
  const std::string bytes = terminal_.read(waitMilliseconds);
  const double now = time_.monotonicSeconds();
  if (bytes.empty()) {
    decoder_.advance(now);
  } else {
    decoder_.feed(bytes, now);
  }
  while (auto event = decoder_.next()) {
    if (event->key) keys_.push_back(std::move(*event->key));
    if (event->mouse) applyMouseEvent(*event->mouse);
  }
}

void Console::applyMouseEvent(const MouseEvent& event) {
  if (event.column != pointer_.column || event.row != pointer_.row) ++pointer_.moves;
  pointer_.column = event.column;
  pointer_.row = event.row;
  const auto bit =
      static_cast<std::uint16_t>(event.button >= 0 && event.button < 3 ? 1U << event.button : 0U);
  switch (event.action) {
    case MouseEvent::Action::Press:
      pointer_.buttons = static_cast<std::uint16_t>(pointer_.buttons | bit);
      latchedPresses_ = static_cast<std::uint16_t>(latchedPresses_ | bit);
      break;
    case MouseEvent::Action::Release:
      pointer_.buttons =
          event.button >= 0 ? static_cast<std::uint16_t>(pointer_.buttons & ~bit) : 0;
      break;
    case MouseEvent::Action::Motion:
    case MouseEvent::Action::Wheel:
      break;
  }
}

bool Console::mouseAvailable() const {
  return terminal_.canReportMouse();
}

PointerState Console::readPointer() {
  PointerState state = pointer_;
  state.buttons = static_cast<std::uint16_t>(state.buttons | latchedPresses_);
  state.pressed = latchedPresses_;
  latchedPresses_ = 0;
  return state;
}

void Console::setMouseReporting(bool on) {
  mouseReportingWanted_ = on;
}

// The final screen stays on the terminal; the terminal's cursor goes to the
// start of the row below the last row with any text, so that the shell's
// prompt follows the text instead of overwriting it. A line feed from that
// last row gets there even when it is the terminal's bottom row (which then
// scrolls up by one).
void Console::endProgram() {
  for (auto& action : endActions_) action();
  screen_.cursorShown = true;
  screenTouched_ = true;
  present();
  std::string bytes = "\x1b[0m";
  if (mouseReportingOn_) bytes += mouseOff;
  mouseReportingOn_ = false;
  int lastRow = 0;
  for (int row = screenRows; row >= 1 && lastRow == 0; --row) {
    for (int column = 1; column <= screenColumns; ++column) {
      if (!blank(screen_.at(row, column))) {
        lastRow = row;
        break;
      }
    }
  }
  if (tooSmallNoticeShown_) {
    bytes += "\r\n";
  } else if (lastRow == 0) {
    bytes += "\x1b[H";
  } else {
    bytes += "\x1b[" + std::to_string(lastRow) + "H\r\n";
  }
  bytes += "\x1b[?25h";
  terminal_.write(bytes);
  terminal_.restore();
  terminal_.exitProcess(0);
  std::abort();  // exitProcess does not return
}

}  // namespace console
