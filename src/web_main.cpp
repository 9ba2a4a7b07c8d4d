// The entry point in the browser: the console on the page's terminal and
// clocks, the mouse driver over the terminal's mouse reporting and the tune
// player on Web Audio, then the program's main flow. The page passes its
// query text as the command line, and learns where the board's cells stand.
#include <string>
#include <vector>

#include "console/console.h"
#include "game/services.h"
#include "layout/board_layout.h"
#include "mouse/mouse_driver.h"
#include "platform/web/page_bridge.h"
#include "platform/web/web_terminal.h"
#include "platform/web/web_tune_player.h"
#include "screens/start_up.h"

int main(int argc, char* argv[]) {
  pageBoardGeometry(layout::gridRows, layout::gridColumns, layout::gridColumnWidth,
                    layout::nameOffset, layout::promptRow, layout::figuresRow, layout::headingsRow);
  platform::WebTerminal terminal;
  platform::WebClock clock;
  console::Console console(terminal, clock, std::vector<std::string>(argv + 1, argv + argc));
  mouse::MouseDriver mouse(console);
  const auto tunes = platform::makeTunePlayer();
  // Every way out of the program silences the tunes first.
  console.registerEndAction(tunes->endAction());
  game::Services io{console, mouse, *tunes};
  screens::startUp(io);
}
