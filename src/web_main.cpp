// The entry point in the browser: the game on the page's terminal and
// clocks, its tunes on Web Audio. The page passes its query text as the
// command line, and learns first where the board's cells stand. Everything
// else is wired by screens::run, which never returns.
#include <string>
#include <vector>

#include "layout/board_layout.h"
#include "platform/web/page_bridge.h"
#include "platform/web/web_terminal.h"
#include "platform/web/web_tune_player.h"
#include "screens/start_up.h"

int main(int argc, char* argv[]) {
  pageBoardGeometry(layout::gridRows, layout::gridColumns, layout::gridColumnWidth,
                    layout::nameOffset, layout::promptRow, layout::figuresRow, layout::headingsRow);
  platform::WebTerminal terminal;
  platform::WebClock clock;
  const auto tunes = platform::makeTunePlayer();
  screens::run(terminal, clock, std::vector<std::string>(argv + 1, argv + argc), *tunes);
}
