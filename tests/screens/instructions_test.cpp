// The instructions screen and its start menu: rows and colours in each mode,
// the menu keys, and the ways on to the mode screen, the review list and the
// game.
#include "screens/instructions.h"

#include <gtest/gtest.h>

#include "game/board.h"
#include "screen_texts.h"
#include "support/terminal_input.h"
#include "support/world.h"

namespace screens {
namespace {

using fakes::trimmedRight;
using fakes::World;
using game::GameMode;
using testing::menuPrompt;
namespace keys = fakes::keys;

// The instructions as they stand while the menu waits, then ESC.
void showUntilEsc(World& w, GameMode mode, int background = 1) {
  // Background and selected colour are set alike before drawing, because the colour test expects
  // blank cells on this background too.
  w.state.gameMode = mode;
  w.state.normalBackground = static_cast<std::int16_t>(background);
  w.console.setColour(7, background);
  // The step has no check, so ESC is typed as soon as the menu waits.
  w.script({{keys::escape, {}}});
  // ESC ends the program instead of returning, so the helper wants exit status 0. The world keeps
  // the last screen, which callers read afterwards.
  EXPECT_EQ(w.runUntilEnd([&] { showInstructions(w.state, w.io); }), 0);
}

// Rows count from 1. The text is compared with trailing blanks cut off, so "" means a blank row,
// while leading blanks count.
struct RowCase {
  int row;
  const char* text;  // from column 1, blanks to its right
};

// These rows are the same in every mode. Rows 14 to 22 are left out, because what stands there
// shifts with the length of the mode's paragraph.
const RowCase fixedRows[] = {
    {1, "                                  QUARNDELLIX                  Version 2.0"},
    {2, ""},
    {3, "This game will determine how well you know the books of the Bible. I will"},
    {4, "put all the books on my computer screen.  However, they will not be in"},
    {5, "the proper order. Your task is to put them back into their proper"},
    {6, "order. That's all there is to the game."},
    {7, ""},
    {8, "To play the game, use your mouse or the arrow keys to select the first book"},
    {9, "of the Bible, and then click a mouse key or press the SPACE BAR make your"},
    {10, "selection. Proceed to the remaining books, selecting each one in the proper"},
    {11, "order, until all the books are in order. Your score is based on the percentage"},
    {12, "percentage of correct selections you make."},
    {13, ""},
    {23, menuPrompt},
    {24, ""},
    {25, ""},
};

// The number of lines matters as well as their text: the test works out where the rows below must
// stand from it.
struct ModeCase {
  GameMode mode;
  std::vector<const char*> paragraph;  // from row 14
};

const ModeCase modeCases[] = {
    {GameMode::Expert,
     {"You have selected the Expert mode, so you get no clues if you make a",
      "mistake.  Unless you really know your Bible, you may find this to be",
      "a very frustrating mode for this game."}},
    {GameMode::Intermediate,
     {"In the Intermediate Mode, if you make a wrong selection, I will help",
      "you by showing you that book's correct position number."}},
    {GameMode::Beginner,
     {"In the Beginner Mode, if you make a wrong selection, I will help you",
      "by showing you that book's correct number, and highlight the other books",
      "starting from the correct book, up to the one you guessed."}},
};

TEST(Instructions, RowsInEachMode) {
  for (const ModeCase& c : modeCases) {
    SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)));
    // A new world for each mode, so that nothing drawn for one mode can satisfy the checks of the
    // next.
    World w;
    showUntilEsc(w, c.mode);

    for (const RowCase& r : fixedRows) {
      EXPECT_EQ(trimmedRight(w.rowText(r.row)), r.text) << "row " << r.row;
    }
    // Counts on through the paragraph and ends on the row below it: 17 after the three lines of
    // Expert or Beginner, 16 after the two of Intermediate. The README line is then expected on
    // row 19 or 18.
    int row = 14;
    for (const char* line : c.paragraph) {
      EXPECT_EQ(trimmedRight(w.rowText(row)), line) << "row " << row;
      ++row;
    }
    // Then an empty row, the empty shareware line, the README line, the two
    // credit lines from column 50 and an empty row: one higher after the
    // two-line Intermediate paragraph.
    EXPECT_EQ(trimmedRight(w.rowText(row)), "") << "row " << row;
    EXPECT_EQ(trimmedRight(w.rowText(row + 1)), "") << "row " << row + 1;
    EXPECT_EQ(trimmedRight(w.rowText(row + 2)),
              "of the Bible. See attached README file for details.")
        << "row " << row + 2;
    // The credits are checked by position and length only, so their wording may change: blanks up
    // to column 49, a character in column 50 and more than ten characters in all.
    for (int credit = row + 3; credit <= row + 4; ++credit) {
      EXPECT_EQ(trimmedRight(w.rowText(credit, 1, 49)), "") << "row " << credit;
      EXPECT_NE(w.cell(credit, 50).character, ' ')
          << "credit line starts at column 50, row " << credit;
      const std::string line = trimmedRight(w.rowText(credit, 50));
      EXPECT_GT(line.size(), 10U) << "row " << credit;
    }
    // Row 22 alone after a three-line paragraph, rows 21 and 22 after the two-line one. Row 23
    // holds the prompt.
    for (int empty = row + 5; empty <= 22; ++empty) {
      EXPECT_EQ(trimmedRight(w.rowText(empty)), "") << "row " << empty;
    }
  }
}

TEST(Instructions, OnlyTheExpertParagraphIsBrightWhite) {
  for (const ModeCase& c : modeCases) {
    SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)));
    World w;
    showUntilEsc(w, c.mode, 1);
    // Three is the length of the Expert paragraph, so rows 14 to 16 are expected in 15. With 0 the
    // range below is empty and each row is expected in 7.
    const int brightRows = c.mode == GameMode::Expert ? 3 : 0;
    for (int row = 1; row <= console::screenRows; ++row) {
      const int expected = row >= 14 && row < 14 + brightRows ? 15 : 7;
      for (int column = 1; column <= console::screenColumns; ++column) {
        const console::Cell& cell = w.cell(row, column);
        // A blank shows no foreground, so only visible characters are compared. The background is
        // checked for blanks too.
        if (row <= 23 && cell.character != ' ') {
          ASSERT_EQ(int{cell.foreground}, expected) << "row " << row << " column " << column;
        }
        ASSERT_EQ(int{cell.background}, 1) << "row " << row << " column " << column;
      }
    }
  }
}

TEST(Instructions, PromptWaitsWithTheCursorShownAtColumn55) {
  World w;
  console::Screen waiting;
  // The check runs before ESC is typed, so the copy shows the cursor as it stands during the wait,
  // not after the program has ended.
  w.script({{keys::escape, [&] { waiting = w.screen(); }}});
  w.state.gameMode = GameMode::Beginner;
  EXPECT_EQ(w.runUntilEnd([&] { showInstructions(w.state, w.io); }), 0);
  EXPECT_TRUE(waiting.cursorShown);
  EXPECT_EQ(waiting.cursorRow, 23);
  // The prompt is 54 characters long from column 1, so the cursor waits right behind it.
  EXPECT_EQ(waiting.cursorColumn, 55);
}

TEST(Instructions, EscEndsTheProgramWithTheScreenInPlaceAndForeground7OnBlack) {
  World w;
  showUntilEsc(w, GameMode::Intermediate);
  EXPECT_EQ(trimmedRight(w.rowText(23)), menuPrompt);
  // Column 35 holds the first letter of the title. Its background is still 1 although the selected
  // colours are 7 on 0 by now: the new colours must not repaint what is already shown.
  EXPECT_EQ(int{w.cell(1, 35).background}, 1);
  EXPECT_EQ(w.selectedColours(), std::make_pair(7, 0));
}

TEST(Instructions, GameKeyLeavesOnlyGoodLuckOnRow23) {
  for (const char* key : {"G", "g"}) {
    World w;
    w.state.gameMode = GameMode::Beginner;
    // Typed ahead without a script, since the menu need not be looked at here. The call must
    // return by itself, as G does not end the program.
    w.terminal.type(key);
    showInstructions(w.state, w.io);
    // 30 blanks, 9 letters and 41 blanks make the full 80 columns, so any rest of the longer
    // prompt would fail.
    EXPECT_EQ(w.rowText(23), std::string(30, ' ') + "Good Luck" + std::string(41, ' '))
        << "key " << key;
    EXPECT_FALSE(w.screen().cursorShown) << "key " << key;
    EXPECT_EQ(w.screen().cursorRow, 24) << "key " << key;
    EXPECT_EQ(w.screen().cursorColumn, 1) << "key " << key;
    EXPECT_NE(w.terminal.output.find("Good Luck"), std::string::npos)
        << "the line reaches the terminal before the board is prepared";
  }
}

TEST(Instructions, KeysThatAreNoChoiceChangeNothing) {
  // Terminals send arrows and F1 as sequences that begin with the ESC byte, so these also show
  // that such a key is not taken for ESC. E is a choice on the mode screen, but not here.
  const std::string ignored[] = {keys::up,    keys::down, keys::left, keys::right, keys::f1, " ",
                                 keys::enter, "x",        "E",        "1",         "\t",     "Q"};
  for (const std::string& key : ignored) {
    World w;
    w.state.gameMode = GameMode::Beginner;
    console::Screen before;
    // The first look comes before the ignored key, the second when the program waits again. Whole
    // screens are compared, and g then ends the wait.
    w.script({{key, [&] { before = w.screen(); }},
              {"g", [&] { EXPECT_EQ(w.screen(), before) << "after key " << key; }}});
    showInstructions(w.state, w.io);
    EXPECT_EQ(w.state.gameMode, GameMode::Beginner);
  }
}

// O leads to the mode screen; its RETURN redraws the instructions with the
// paragraph of the mode now chosen.
TEST(Instructions, OptionChangeRedrawsWithTheChosenMode) {
  // Empty modeKeys means RETURN alone, which must keep the Beginner mode set before the call.
  struct Case {
    const char* option;
    const char* modeKeys;
    GameMode after;
    const char* row14;
  };
  const Case cases[] = {
      {"O", "E", GameMode::Expert,
       "You have selected the Expert mode, so you get no clues if you make a"},
      {"o", "i", GameMode::Intermediate,
       "In the Intermediate Mode, if you make a wrong selection, I will help"},
      {"O", "", GameMode::Beginner,
       "In the Beginner Mode, if you make a wrong selection, I will help you"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " then " + c.modeKeys);
    World w;
    w.state.gameMode = GameMode::Beginner;
    w.state.normalBackground = 1;
    w.console.setColour(7, 1);
    std::string modeScreenRow1;
    std::string redrawnRow14;
    std::string redrawnRow23;
    // Each check sees the screen its own keys answer: the second step looks at the mode screen,
    // the third at the redrawn instructions.
    w.script({{c.option, {}},
              {std::string(c.modeKeys) + keys::enter,
               [&] { modeScreenRow1 = trimmedRight(w.rowText(1)); }},
              {"G", [&] {
                 // Copied now, because G replaces the prompt on row 23 with Good Luck.
                 redrawnRow14 = trimmedRight(w.rowText(14));
                 redrawnRow23 = trimmedRight(w.rowText(23));
               }}});
    showInstructions(w.state, w.io);
    EXPECT_EQ(modeScreenRow1, std::string(19, ' ') + "Quarndellix Sequence Game");
    EXPECT_EQ(w.state.gameMode, c.after);
    EXPECT_EQ(redrawnRow14, c.row14);
    EXPECT_EQ(redrawnRow23, menuPrompt);
  }
}

TEST(Instructions, ReviewThenAnyKeyReturnsToTheCaller) {
  // ESC is among the closing keys: on the review list it returns like any other key, while on the
  // menu it ends the program.
  for (const std::string& closing :
       {std::string("R"), std::string("r"), std::string("x"), keys::escape}) {
    World w;
    game::loadBookNames(w.state);
    std::string reviewRow1;
    w.script({{"r", {}}, {closing, [&] { reviewRow1 = trimmedRight(w.rowText(1)); }}});
    showInstructions(w.state, w.io);
    // Only the 14 characters of the heading are compared, as row 1 goes on with entries of the
    // other list columns.
    EXPECT_EQ(reviewRow1.substr(0, 14), " OLD TESTAMENT") << "closing key " << closing;
    EXPECT_EQ(trimmedRight(w.rowText(20)), "             Good Luck") << "closing key " << closing;
  }
}

}  // namespace
}  // namespace screens
