// The console's side that meets the terminal: reading keys and mouse
// reports, presenting through the presenter, and ending the program. Rows
// and columns are the screen's, 1-based, which are also the terminal's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/console_backend.h"
#include "console/input/key_decoder.h"
#include "console/input/keys.h"
#include "console/screen/screen.h"
#include "console/screen/terminal.h"
#include "console/text/text.h"

namespace console {

namespace {

// The longest wait asked of the terminal; any later moment is woken for
// again after it.
constexpr double longestWaitSeconds = 3600.0;

bool pressedElsewhere(const PointerState& pointer, const MouseEvent& event) {
  return event.action == MouseEvent::Action::Press &&
         (event.column != pointer.column || event.row != pointer.row);
}

// A report applied to the pointer; a press is also latched for this pass.
void applyMouseEvent(PointerState& pointer, std::uint16_t& latchedPresses,
                     const MouseEvent& event) {
  if (event.column != pointer.column || event.row != pointer.row) ++pointer.moves;
  pointer.column = event.column;
  pointer.row = event.row;
  const auto bit =
      static_cast<std::uint16_t>(event.button >= 0 && event.button < 3 ? 1U << event.button : 0U);
  switch (event.action) {
    case MouseEvent::Action::Press:
      pointer.buttons = static_cast<std::uint16_t>(pointer.buttons | bit);
      latchedPresses = bit;
      break;
    case MouseEvent::Action::Release:
      pointer.buttons = event.button >= 0 ? static_cast<std::uint16_t>(pointer.buttons & ~bit) : 0;
      break;
    case MouseEvent::Action::Motion:
    case MouseEvent::Action::Wheel:
      break;
  }
}

}  // namespace

void Console::present() {
  backend_->presenter.present(screen_, time_.monotonicSeconds());
}

// Input already taken from the terminal is given first, with no present
// between: a paste is one screen's work, shown once it has all been taken.
// Every way out returns `key`, so that the text is made in its place.
Text Console::pollKey() {
  Text key;
  KeyDecoder& decoder = backend_->decoder;
  latchedPresses_ = 0;
  if (!decoder.pending()) {
    present();
    pumpInput(inputWaitMilliseconds());
  }
  wakeAt_.reset();
  wakeAtReading_.reset();
  if (backend_->presenter.screenHidden()) {
    // Typed or clicked while the screen could not be seen; but ESC leaves,
    // as the notice says.
    bool leave = false;
    while (const auto event = decoder.next()) {
      leave = leave || (event->key && keys::isKey(*event->key, keys::escape));
    }
    if (leave) {
      setColour(lightGrey, black);
      endProgram();
    }
    return key;
  }
  if (!decoder.pending()) return key;
  const InputEvent& event = decoder.front();
  if (event.mouse && pressedElsewhere(pointer_, *event.mouse)) {
    // The pointer was where a button went down before it went down, even if
    // the terminal did not say so (mlterm stops reporting motion after a
    // key; a terminal without motion tracking never reports it): as a
    // polled pointer would, this pass sees it arrive and the next the press.
    applyMouseEvent(
        pointer_, latchedPresses_,
        MouseEvent{event.mouse->column, event.mouse->row, MouseEvent::Action::Motion, -1});
    return key;
  }
  if (event.mouse) {
    applyMouseEvent(pointer_, latchedPresses_, *event.mouse);
    if (event.mouse->action == MouseEvent::Action::Motion) {
      if (keySinceMotion_ && terminal_.quirks().motionStopsAfterKeys) {
        backend_->presenter.renewMotionReporting();
      }
      keySinceMotion_ = false;
    }
  }
  if (event.key) {
    key = *event.key;
    keySinceMotion_ = true;
    if (event.controlSentCoded && terminal_.takeAsDriverKey(key[0])) key.clear();
  }
  decoder.pop();
  return key;
}

// Until the first moment due: held bytes given up, the presenter's next
// change, the caller's next pass; with none of them, until input comes. A
// due moment is rounded up to the next millisecond, so that the wait never
// ends before it.
int Console::inputWaitMilliseconds() const {
  const double now = time_.monotonicSeconds();
  std::optional<double> due = wakeAt_;
  auto sooner = [&due](double at) { due = due ? std::min(*due, at) : at; };
  if (wakeAtReading_) sooner(momentOfReading(*wakeAtReading_, now));
  if (backend_->decoder.holding()) sooner(backend_->decoder.holdDeadline());
  if (const auto presenterDue = backend_->presenter.dueAt()) sooner(*presenterDue);
  if (!due) return Terminal::untilInput;
  const double remaining = std::min(*due - now, longestWaitSeconds);
  // Less a nanosecond, so that a time a whole number of milliseconds away
  // is not pushed one further by rounding.
  const double milliseconds = std::ceil(remaining * 1000.0 - 1e-6);
  return static_cast<int>(std::max(milliseconds, 0.0));
}

// Everything the terminal holds is read before time may decide a held
// sequence: bytes that came while the program was busy may be its end.
void Console::pumpInput(int waitMilliseconds) {
  const std::string bytes = terminal_.read(waitMilliseconds);
  KeyDecoder& decoder = backend_->decoder;
  decoder.feedWaiting(bytes, time_.monotonicSeconds());
}

bool Console::mouseAvailable() const {
  return terminal_.canReportMouse();
}

PointerState Console::pointer() const {
  PointerState state = pointer_;
  state.buttons = static_cast<std::uint16_t>(state.buttons | latchedPresses_);
  state.pressed = latchedPresses_;
  return state;
}

void Console::takePresses() {
  latchedPresses_ = 0;
}

void Console::setMouseReporting(bool on) {
  backend_->presenter.setMouseReporting(on);
}

// The final screen stays on the terminal, the cursor shown below its text.
void Console::endProgram() {
  for (auto& action : endActions_) action();
  screen_.cursorShown = true;
  backend_->presenter.finish(screen_, time_.monotonicSeconds());
  terminal_.restore();
  terminal_.exitProcess(0);
  std::abort();  // exitProcess does not return
}

}  // namespace console
