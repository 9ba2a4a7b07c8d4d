// The console's side that meets the terminal: presenting the screen model,
// reading keys and mouse reports, and ending the program.
#include <cstdlib>
#include <utility>

#include "console/console.h"
#include "console/render.h"

namespace console {

namespace {
// How long pollKey waits on the terminal when no key is pending, so that the
// program's polling loops do not spin a core. Keys still arrive at once.
constexpr int idleWaitMilliseconds = 5;
}  // namespace

void Console::present() {
  if (terminal_.takeRepaintRequest()) shown_.reset();
  RenderSettings settings;
  settings.utf8 = terminal_.utf8();
  settings.clearBeyond = clearedSincePresent_ || !shown_;
  std::string bytes = renderFrame(shown_ ? &*shown_ : nullptr, screen_, settings);
  if (!bytes.empty()) terminal_.write(bytes);
  shown_ = screen_;
  clearedSincePresent_ = false;
}

Text Console::pollKey() {
  present();
  if (keys_.empty()) pumpInput(decoder_.holding() ? 1 : idleWaitMilliseconds);
  if (keys_.empty()) return {};
  Text key = std::move(keys_.front());
  keys_.pop_front();
  return key;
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
  const auto bit = static_cast<std::uint16_t>(event.button >= 0 ? 1U << event.button : 0U);
  switch (event.action) {
    case MouseEvent::Action::Press:
      pointer_.buttons = static_cast<std::uint16_t>(pointer_.buttons | bit);
      latchedPresses_ = static_cast<std::uint16_t>(latchedPresses_ | bit);
      break;
    case MouseEvent::Action::Release:
      pointer_.buttons = event.button >= 0 ? static_cast<std::uint16_t>(pointer_.buttons & ~bit) : 0;
      break;
    case MouseEvent::Action::Motion:
    case MouseEvent::Action::Wheel:
      break;
  }
}

bool Console::mouseAvailable() const { return terminal_.canReportMouse(); }

PointerState Console::readPointer() {
  PointerState state = pointer_;
  state.buttons = static_cast<std::uint16_t>(state.buttons | latchedPresses_);
  latchedPresses_ = 0;
  return state;
}

void Console::setMouseReporting(bool on) { mouseReportingWanted_ = on; }

void Console::endProgram() {
  for (auto& action : endActions_) action();
  screen_.cursorShown = true;
  present();
  terminal_.restore();
  terminal_.exitProcess(0);
  std::abort();  // exitProcess does not return
}

}  // namespace console
