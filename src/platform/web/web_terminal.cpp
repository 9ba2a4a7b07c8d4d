// The page's terminal and clocks, over the page's bridge functions.
#include "platform/web/web_terminal.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/web/page_bridge.h"

namespace platform {

void WebTerminal::write(std::string_view bytes) {
  pageWrite(bytes.data(), static_cast<int>(bytes.size()));
}

std::string WebTerminal::read(int waitMilliseconds) {
  std::array<char, 4096> buffer{};
  int taken = pageTakeInput(buffer.data(), static_cast<int>(buffer.size()));
  if (taken == 0 && waitMilliseconds != 0) {
    pageWaitInput(waitMilliseconds);
    taken = pageTakeInput(buffer.data(), static_cast<int>(buffer.size()));
  }
  return {buffer.data(), static_cast<std::size_t>(taken)};
}

void WebTerminal::exitProcess(int status) {
  // The runtime's exit runs the page's onExit, which marks the end.
  std::exit(status);
}

double WebClock::monotonicSeconds() {
  return pageNowMilliseconds() / 1000.0;
}

double WebClock::localSecondsSinceMidnight() {
  return pageSecondsSinceMidnight();
}

}  // namespace platform
