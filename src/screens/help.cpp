// The help screen, which lists the command-line options and the modes, and
// the mode-selection screen drawn under it. Screen rows and columns count
// from 1; the help text fills rows 1 to 21, the mode screen adds rows 22-24.
#include "screens/help.h"

#include <array>
#include <string_view>

#include "console/console.h"
#include "console/input/keys.h"
#include "console/text/text.h"
#include "game/board.h"
#include "game/game_state.h"
#include "game/prompts.h"
#include "game/services.h"
#include "screens/lines.h"

namespace screens {

namespace {

// Rows 3 to 21, each written with printLine from column 1. The inner blanks
// line the options up at column 4 and their descriptions at columns 16 and 20.
constexpr std::array<std::string_view, 19> helpRows{
    "The following options are available for this game.",
    "These options can either be entered through the command line at the; the",
    "   the Mode can also be changed by the Options Select at the start of",
    "   the game, but cannot be changed once the game begins.",
    "",
    "Command Line   Function",
    "   /B          Game in Black & White only.",
    "                   (Default is color mode).",
    "   /H          Display this help screen.",
    "",
    "   /O          Manually select these mode Options.",
    "",
    "   /E          Expert Mode",
    "                   No help given for erroneous entries.",
    "   /I          Intermediate Mode",
    "                   Book Number displayed on erroneous entries.",
    " (default)     Beginner Mode",
    "                   Also highlights books from the correct one",
    "                   up to the erroneous entry.",
};

std::string_view selectedLine(game::GameMode mode) {
  switch (mode) {
    case game::GameMode::Expert:
      return "Expert Mode selected.";
    case game::GameMode::Intermediate:
      return "Intermediate Mode selected.";
    default:
      return "Beginner Mode selected.";
  }
}

}  // namespace

void showHelpScreen(game::GameState& g, game::Services& io) {
  console::Console& con = io.console;
  game::setNormalColours(g, io);
  con.clearScreen();
  con.tabTo(20);
  con.printLine("Quarndellix Sequence Game");
  con.tabTo(30);
  con.printLine("Game Options");
  printLines(con, helpRows);
}

void selectMode(game::GameState& g, game::Services& io, game::GameMode& mode) {
  console::Console& con = io.console;
  for (;;) {
    showHelpScreen(g, io);
    con.printLine(selectedLine(mode));
    con.printLine("");
    // Row 24 takes no line end, so the screen never scrolls under the prompt.
    con.printText("Select new mode <E>xpert, <I>ntermediate, <B>eginner, or <RETURN>:");

    int choice = 0;
    while (choice == 0) {
      const console::Text key = con.pollKey();
      if (key.empty()) {
        continue;
      }
      if (console::keys::isKey(key, console::keys::escape)) {
        game::endInNormalColours(con);
      }
      if (console::keys::isKey(key, console::keys::enter)) {
        return;
      }
      choice = game::letterChoice("EIB", key);
    }
    mode = static_cast<game::GameMode>(choice);
  }
}

}  // namespace screens
