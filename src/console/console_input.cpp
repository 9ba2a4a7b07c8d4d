// The console's side that meets the terminal: reading keys and mouse
// reports, presenting through the presenter, and ending the program. Rows
// and columns are the screen's, 1-based, which are also the terminal's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/keys.h"
#include "console/platform.h"
#include "console/text.h"

namespace console {

namespace {

// The longest wait asked of the terminal; any later moment is woken for
// again after it.
constexpr double longestWaitSeconds = 3600.0;

}  // namespace

void Console::present() {
  presenter_.present(screen_, time_.monotonicSeconds());
}

Text Console::pollKey() {
  latchedPresses_ = 0;
  present();
  if (events_.empty()) pumpInput(inputWaitMilliseconds());
  wakeAt_.reset();
  if (presenter_.screenHidden()) {
    // Typed or clicked while the screen could not be seen; but ESC leaves,
    // as the notice says.
    const bool leave = std::any_of(events_.begin(), events_.end(), [](const InputEvent& e) {
      return e.key && keys::isKey(*e.key, keys::escape);
    });
    events_.clear();
    if (leave) {
      setColour(7, 0);
      endProgram();
    }
    return {};
  }
  if (events_.empty()) return {};
  if (const auto& mouse = events_.front().mouse; mouse && pressedElsewhere(*mouse)) {
    // The pointer was where a button went down before it went down, even if
    // the terminal did not say so (mlterm stops reporting motion after a
    // key; a terminal without motion tracking never reports it): as a
    // polled pointer would, this pass sees it arrive and the next the press.
    applyMouseEvent(MouseEvent{mouse->column, mouse->row, MouseEvent::Action::Motion, -1});
    return {};
  }
  InputEvent event = std::move(events_.front());
  events_.pop_front();
  if (event.mouse) applyMouseEvent(*event.mouse);
  return event.key ? std::move(*event.key) : Text{};
}

bool Console::pressedElsewhere(const MouseEvent& event) const {
  return event.action == MouseEvent::Action::Press &&
         (event.column != pointer_.column || event.row != pointer_.row);
}

// Until the first moment due: held bytes given up, the presenter's next
// change, the caller's next pass; with none of them, until input comes. A
// due moment is rounded up to the next millisecond, so that the wait never
// ends before it.
int Console::inputWaitMilliseconds() const {
  std::optional<double> due = wakeAt_;
  auto sooner = [&due](double at) { due = due ? std::min(*due, at) : at; };
  if (decoder_.holding()) sooner(decoder_.holdDeadline());
  if (const auto presenterDue = presenter_.dueAt()) sooner(*presenterDue);
  if (!due) return Terminal::untilInput;
  const double remaining = std::min(*due - time_.monotonicSeconds(), longestWaitSeconds);
  // Less a nanosecond, so that a time a whole number of milliseconds away
  // is not pushed one further by rounding.
  const double milliseconds = std::ceil(remaining * 1000.0 - 1e-6);
  return static_cast<int>(std::max(milliseconds, 0.0));
}

// Everything the terminal holds is read before time may decide a held
// sequence: bytes that came while the program was busy may be its end.
void Console::pumpInput(int waitMilliseconds) {
  const std::string bytes = terminal_.read(waitMilliseconds);
  decoder_.feedWaiting(bytes, time_.monotonicSeconds());
  while (auto event = decoder_.next()) events_.push_back(std::move(*event));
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
      latchedPresses_ = bit;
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
  presenter_.setMouseReporting(on);
}

// The final screen stays on the terminal, the cursor shown below its text.
void Console::endProgram() {
  for (auto& action : endActions_) action();
  screen_.cursorShown = true;
  presenter_.finish(screen_, time_.monotonicSeconds());
  terminal_.restore();
  terminal_.exitProcess(0);
  std::abort();  // exitProcess does not return
}

}  // namespace console
