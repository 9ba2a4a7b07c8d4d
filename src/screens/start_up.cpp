// The program's main flow: the command-line options, the set-up of the game
// state, and the cycle of screens from the instructions through each game to
// the game-over choice. Every way out ends through endProgram, leaving
// light grey on black selected and the screen in place.
#include "screens/start_up.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/screen/screen.h"
#include "console/screen/terminal.h"
#include "console/sound/tune_player.h"
#include "console/text/text.h"
#include "console/time_source.h"
#include "game/board.h"
#include "game/game_state.h"
#include "game/play.h"
#include "game/prompts.h"
#include "game/services.h"
#include "game/shuffle.h"
#include "layout/board_layout.h"
#include "mouse/mouse_driver.h"
#include "screens/help.h"
#include "screens/instructions.h"

namespace screens {

namespace {

// The pointer keeps to text rows 1 to 19 (pixel rows 0 to 144): the board
// and the row under it.
constexpr std::int16_t pointerTop = mouse::pixelOfCell(1);
constexpr std::int16_t pointerBottom = mouse::pixelOfCell(layout::gridRows + 1);

// Entry k is played on a wrong pick of a book already picked wrongly k times.
void fillErrorTunes(game::GameState& g) {
  g.errorTunes(0) = "MB o4 L64 C<GE-C";
  g.errorTunes(1) = "MB o3 L48 C<GE-C";
  g.errorTunes(2) = "MB o2 L32 C<GC";
  g.errorTunes(3) = "MB o1 L16 C<C4";
}

}  // namespace

void setColourScheme(game::GameState& g, bool blackAndWhite) {
  g.normalBackground = blackAndWhite ? console::black : console::blue;
  g.highlightBackground = blackAndWhite ? console::lightGrey : console::green;
  g.highlightForeground = blackAndWhite ? console::black : console::yellow;
}

void setUpGame(game::GameState& g, game::Services& io, std::optional<double> seed) {
  console::Console& con = io.console;
  game::setNormalColours(g, io);
  fillErrorTunes(g);
  g.mouseButtons = io.mouse.detectMouse();
  if (game::mouseInUse(g)) {
    io.mouse.setVerticalRange(pointerTop, pointerBottom);
  }
  g.lastMouseSlot = 0;
  con.seedRandom(seed ? *seed : con.clockSeconds());
  game::loadBookNames(g);
}

void readOptions(game::GameState& g, game::Services& io) {
  console::Console& con = io.console;
  // The appended blank gives every "/" a character after it.
  console::Text text = con.commandLineText() + " ";
  int i = console::position(text, "/");
  g.gameMode = game::GameMode::Beginner;
  while (i > 0) {
    // The letter at position i + 1, counted from 1.
    switch (text[static_cast<std::size_t>(i)]) {
      case 'B':
        setColourScheme(g, true);
        break;
      case 'O':
        selectMode(g, io, g.gameMode);
        // No "/" is left to find: every option after /O is ignored.
        text = console::blanks(2);
        i = 0;
        break;
      case 'I':
        g.gameMode = game::GameMode::Intermediate;
        break;
      case 'E':
        g.gameMode = game::GameMode::Expert;
        break;
      default:
        showHelpScreen(g, io);
        game::endInNormalColours(con);
    }
    i = console::position(text, "/", i + 1);
  }
}

void newGame(game::GameState& g, game::Services& io) {
  game::setUpBoard(g, io, game::shuffleBooks(io.console, game::bookCount));
}

void run(console::Terminal& terminal, console::TimeSource& time, std::vector<std::string> arguments,
         sound::TunePlayer& tunes) {
  console::Console console(terminal, time, std::move(arguments));
  mouse::MouseDriver mouse(console);
  // Every way out of the program silences the tunes first.
  console.registerEndAction(tunes.endAction());
  game::Services io{console, mouse, tunes};
  startUp(io);
}

void startUp(game::Services& io) {
  console::Console& con = io.console;
  game::GameState g;  // the one record of the game, kept for the life of the program

  setColourScheme(g, false);
  readOptions(g, io);
  setUpGame(g, io);

  for (;;) {
    showInstructions(g, io);
    bool anotherList = true;
    while (anotherList) {
      newGame(g, io);
      switch (game::playGame(g, io)) {
        case game::GameOverChoice::Options:
          selectMode(g, io, g.gameMode);
          anotherList = false;
          break;
        case game::GameOverChoice::NewList:
          // Covers the game-over prompt while the next board is prepared.
          con.locate(layout::promptRow, layout::textColumn);
          con.printText(console::blanks(20));
          con.printText("ONE MOMENT PLEASE");
          con.printText(console::blanks(25));
          con.present();
          break;
        case game::GameOverChoice::Exit:
          con.locate(layout::modeRow, 1);
          game::endInNormalColours(con);
      }
    }
  }
}

}  // namespace screens
