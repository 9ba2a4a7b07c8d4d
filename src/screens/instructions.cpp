// The instructions screen and the start menu under it. Screen rows and
// columns count from 1: the text runs down from row 1, one printLine per row,
// and the menu prompt stands on row 23. The Intermediate paragraph is a line
// shorter than the others, so the rows after it stand one higher in that mode.
#include "screens/instructions.h"

#include <array>
#include <string_view>

#include "console/console.h"
#include "console/input/keys.h"
#include "console/screen/screen.h"
#include "console/text/text.h"
#include "game/game_state.h"
#include "game/prompts.h"
#include "game/services.h"
#include "screens/help.h"
#include "screens/lines.h"
#include "screens/review.h"

namespace screens {

namespace {

constexpr std::array<std::string_view, 11> introduction{
    "",
    "This game will determine how well you know the books of the Bible. I will",
    "put all the books on my computer screen.  However, they will not be in",
    "the proper order. Your task is to put them back into their proper",
    "order. That's all there is to the game.",
    "",
    "To play the game, use your mouse or the arrow keys to select the first book",
    "of the Bible, and then click a mouse key or press the SPACE BAR make your",
    "selection. Proceed to the remaining books, selecting each one in the proper",
    "order, until all the books are in order. Your score is based on the percentage",
    "percentage of correct selections you make.",
};

constexpr std::array<std::string_view, 3> expertParagraph{
    "You have selected the Expert mode, so you get no clues if you make a",
    "mistake.  Unless you really know your Bible, you may find this to be",
    "a very frustrating mode for this game.",
};
constexpr std::array<std::string_view, 2> intermediateParagraph{
    "In the Intermediate Mode, if you make a wrong selection, I will help",
    "you by showing you that book's correct position number.",
};
constexpr std::array<std::string_view, 3> beginnerParagraph{
    "In the Beginner Mode, if you make a wrong selection, I will help you",
    "by showing you that book's correct number, and highlight the other books",
    "starting from the correct book, up to the one you guessed.",
};

// Each credit line is written from column 50 and fits in columns 50 to 80.
constexpr std::array<std::string_view, 2> credits{
    "I am free to copy and share.",
    "Pass me on to a friend!",
};

constexpr std::string_view prompt = "When ready, press <O>ption change, <R>eview or <G>ame.";
constexpr int menuRow = 23;  // the start menu's prompt, and then "Good Luck" over it

// Written in the colours the caller left: light grey on normalBackground.
void drawInstructions(const game::GameState& g, console::Console& con) {
  con.clearScreen();
  con.tabTo(35);
  con.printLine("QUARNDELLIX                  Version 2.0");
  printLines(con, introduction);
  con.printLine("");
  switch (g.gameMode) {
    case game::GameMode::Expert:
      con.setColour(console::brightWhite);
      printLines(con, expertParagraph);
      con.setColour(console::lightGrey);
      break;
    case game::GameMode::Intermediate:
      printLines(con, intermediateParagraph);
      break;
    default:
      printLines(con, beginnerParagraph);
      break;
  }
  con.printLine("");
  con.printLine("");
  con.printLine("of the Bible. See attached README file for details.");
  for (const std::string_view line : credits) {
    con.tabTo(50);
    con.printLine(line);
  }
  con.printLine("");
  con.locate(menuRow, 1, 1);
  con.printText(prompt);
}

}  // namespace

void showInstructions(game::GameState& g, game::Services& io) {
  console::Console& con = io.console;
  drawInstructions(g, con);
  for (;;) {
    const console::Text key = con.pollKey();
    if (key.empty()) {
      continue;
    }
    if (console::keys::isKey(key, console::keys::escape)) {
      game::endInNormalColours(con);
    }
    switch (game::letterChoice("ORG", key)) {
      case 1:
        selectMode(g, io, g.gameMode);
        drawInstructions(g, con);
        break;
      case 2:
        showReviewList(g, io);
        return;
      case 3:
        con.locate(menuRow, 1, 0);
        con.printText(console::blanks(30));
        con.printText("Good Luck");
        con.printLine(console::blanks(20));
        // Shown now, so that the line is seen while the board is prepared.
        con.present();
        return;
      default:
        break;
    }
  }
}

}  // namespace screens
