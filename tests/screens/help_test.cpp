// The help screen and the mode-selection screen: their rows, colours and
// keys, on the fake console.
#include "screens/help.h"

#include <gtest/gtest.h>

#include "screen_texts.h"
#include "support/terminal_input.h"
#include "support/world.h"

namespace screens {
namespace {

using fakes::trimmedRight;
using fakes::World;
using testing::modePrompt;
using testing::TextAt;
namespace keys = fakes::keys;

// Every row of the help text at the column where its first character stands.
const TextAt helpRows[] = {
    {1, 20, "Quarndellix Sequence Game"},
    {2, 30, "Game Options"},
    {3, 1, "The following options are available for this game."},
    // Row 4 reads oddly on purpose: the screen has always said it this way.
    {4, 1, "These options can either be entered through the command line at the; the"},
    {5, 4, "the Mode can also be changed by the Options Select at the start of"},
    {6, 4, "the game, but cannot be changed once the game begins."},
    {8, 1, "Command Line   Function"},
    {9, 4, "/B          Game in Black & White only."},
    {10, 20, "(Default is color mode)."},
    {11, 4, "/H          Display this help screen."},
    {13, 4, "/O          Manually select these mode Options."},
    {15, 4, "/E          Expert Mode"},
    {16, 20, "No help given for erroneous entries."},
    {17, 4, "/I          Intermediate Mode"},
    {18, 20, "Book Number displayed on erroneous entries."},
    {19, 2, "(default)     Beginner Mode"},
    {20, 20, "Also highlights books from the correct one"},
    {21, 20, "up to the erroneous entry."},
};

// Checks that the rows hold exactly the help text, blanks elsewhere.
void expectHelpText(const World& w) {
  // The whole row is compared, with column - 1 blanks in front, so stray characters before or
  // after the text fail too. Trailing blanks are trimmed on the screen side.
  for (const TextAt& c : helpRows) {
    EXPECT_EQ(trimmedRight(w.rowText(c.row)),
              std::string(static_cast<std::size_t>(c.column - 1), ' ') + c.text)
        << "row " << c.row;
  }
  // With the rows in the table this covers 1 to 21. Row 22 and below are left to the callers,
  // because mode selection writes there.
  for (int row : {7, 12, 14}) EXPECT_EQ(trimmedRight(w.rowText(row)), "") << "row " << row;
}

// Blank cells are checked as well as written ones. The ASSERT leaves this helper at the first
// wrong cell, which gives one message for a badly coloured screen; the calling test goes on.
void expectColours(const World& w, int lastRow, int background) {
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= console::screenColumns; ++column) {
      const console::Cell& cell = w.cell(row, column);
      ASSERT_TRUE(cell.foreground == 7 && cell.background == background)
          << "row " << row << " column " << column << ": " << int{cell.foreground} << " on "
          << int{cell.background};
    }
  }
}

TEST(HelpScreen, WritesTheOptionsInForeground7OnTheNormalBackground) {
  for (int background : {1, 0}) {
    SCOPED_TRACE("normalBackground " + std::to_string(background));
    World w;
    w.state.normalBackground = static_cast<std::int16_t>(background);
    // A screen that kept the colours it found, or left old cells uncleared, would show 15 on 4
    // somewhere and fail the colour check.
    w.console.setColour(15, 4);  // whatever the screen before it used
    showHelpScreen(w.state, w.io);

    expectHelpText(w);
    expectColours(w, console::screenRows, background);
    // Row 22 is the line on which mode selection then names the chosen mode.
    EXPECT_EQ(w.console.cursorRow(), 22);
    EXPECT_EQ(w.console.cursorColumn(), 1);
  }
}

TEST(ModeSelection, KeysChooseTheModeAndReturnLeaves) {
  using game::GameMode;
  struct Case {
    const char* keys;
    GameMode before;
    GameMode after;
  };
  // Letters work in either case and the last one before RETURN wins, as in EIB, which ends at
  // Beginner. RETURN alone keeps the mode passed in, and so do keys that are no mode letter.
  const Case cases[] = {
      {"E\r", GameMode::Beginner, GameMode::Expert},
      {"e\r", GameMode::Beginner, GameMode::Expert},
      {"I\r", GameMode::Expert, GameMode::Intermediate},
      {"i\r", GameMode::Expert, GameMode::Intermediate},
      {"B\r", GameMode::Expert, GameMode::Beginner},
      {"b\r", GameMode::Intermediate, GameMode::Beginner},
      {"\r", GameMode::Expert, GameMode::Expert},
      {"\r", GameMode::Intermediate, GameMode::Intermediate},
      {"EIB\r", GameMode::Expert, GameMode::Beginner},
      {"IE\r", GameMode::Beginner, GameMode::Expert},
      {"EE\r", GameMode::Intermediate, GameMode::Expert},
      {"xO1 \r", GameMode::Intermediate, GameMode::Intermediate},
  };
  // Indexed by the mode's number, Expert being 1; entry 0 is a filler that no case reaches.
  const char* selected[] = {"", "Expert Mode selected.", "Intermediate Mode selected.",
                            "Beginner Mode selected."};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("keys ") + c.keys);
    World w;
    w.state.normalBackground = 1;
    // The keys are queued before the call, since selectMode returns only once it has read RETURN.
    w.terminal.type(c.keys);
    GameMode mode = c.before;
    selectMode(w.state, w.io, mode);

    EXPECT_EQ(mode, c.after);
    EXPECT_EQ(trimmedRight(w.rowText(22)), selected[static_cast<int>(c.after)]);
    EXPECT_EQ(trimmedRight(w.rowText(23)), "");
    EXPECT_EQ(trimmedRight(w.rowText(24)), modePrompt);
    EXPECT_EQ(w.screen().cursorRow, 24);
    EXPECT_EQ(w.screen().cursorColumn, 67);
    // The prompt on row 24 has not scrolled the screen.
    expectHelpText(w);
    expectColours(w, 24, 1);
  }
}

// Each letter redraws the whole screen at once; checked while it waits.
TEST(ModeSelection, EachLetterRedrawsTheSelectedLine) {
  // Each look runs just before its key is handed over, so it sees the effect of the key before it.
  // The first look therefore finds the Expert line drawn on entry, and the one tied to "e" finds
  // Intermediate, chosen by "i".
  World w;
  std::vector<std::string> seen;
  auto look = [&] { seen.push_back(trimmedRight(w.rowText(22))); };
  w.script({{"i", look}, {"e", look}, {"b", look}, {"b", look}, {keys::enter, look}});
  game::GameMode mode = game::GameMode::Expert;
  selectMode(w.state, w.io, mode);

  const std::vector<std::string> expected{"Expert Mode selected.", "Intermediate Mode selected.",
                                          "Expert Mode selected.", "Beginner Mode selected.",
                                          "Beginner Mode selected."};
  EXPECT_EQ(seen, expected);
}

// The value 3 is Beginner itself; 0, 7 and -1 are drawn the same way, but the variable is not
// corrected to 3. Code that reads the mode later must cope with such values too.
TEST(ModeSelection, AModeOutsideOneAndTwoShowsAsBeginner) {
  for (int value : {0, 3, 7, -1}) {
    World w;
    w.terminal.type(keys::enter);
    auto mode = static_cast<game::GameMode>(value);
    selectMode(w.state, w.io, mode);
    EXPECT_EQ(trimmedRight(w.rowText(22)), "Beginner Mode selected.") << "mode " << value;
    EXPECT_EQ(static_cast<int>(mode), value) << "RETURN keeps the value it was given";
  }
}

TEST(ModeSelection, OtherKeysChangeNothingOnTheScreen) {
  const std::string ignored[] = {keys::up, keys::down, keys::left, keys::right, keys::f1,
                                 " ",      "x",        "O",        "1",         "\t"};
  // What the screen looks like when RETURN is the sole key. The keys under test have to end with
  // this same screen.
  World reference;
  reference.terminal.type(keys::enter);
  game::GameMode referenceMode = game::GameMode::Intermediate;
  selectMode(reference.state, reference.io, referenceMode);

  for (const std::string& key : ignored) {
    World w;
    // Declared outside the script because one look fills it and the next one reads it, both while
    // selectMode is running.
    console::Screen before;
    w.script({{key, [&] { before = w.screen(); }},
              {keys::enter, [&] { EXPECT_EQ(w.screen(), before) << "after key " << key; }}});
    game::GameMode mode = game::GameMode::Intermediate;
    selectMode(w.state, w.io, mode);
    EXPECT_EQ(mode, game::GameMode::Intermediate) << "after key " << key;
    // The look before RETURN catches a change made by the key itself; this one catches a
    // difference that shows only after selectMode has returned.
    EXPECT_EQ(w.screen(), reference.screen()) << "after key " << key;
  }
}

TEST(ModeSelection, EscEndsTheProgramLeavingTheScreenInForeground7OnBlack) {
  World w;
  w.state.normalBackground = 1;
  console::Screen waiting;
  // The look is taken with the "I" already handled and ESC about to be given, so it holds the last
  // screen the player saw.
  w.script({{"I", {}}, {keys::escape, [&] { waiting = w.screen(); }}});
  game::GameMode mode = game::GameMode::Beginner;

  EXPECT_EQ(w.runUntilEnd([&] { selectMode(w.state, w.io, mode); }), 0);
  // The letter is stored through the reference as soon as it is read, so the choice stands
  // although RETURN never came.
  EXPECT_EQ(mode, game::GameMode::Intermediate);
  console::Screen shown = w.screen();
  shown.cursorShown = waiting.cursorShown;  // the end of the program shows the cursor
  EXPECT_EQ(shown, waiting);
  EXPECT_EQ(trimmedRight(w.rowText(22)), "Intermediate Mode selected.");
  // The normal background here is 1, yet black is selected at the end. The cells on the screen
  // were compared above and keep their colours; just what is written next is affected.
  EXPECT_EQ(w.selectedColours(), std::make_pair(7, 0));
}

TEST(ModeSelection, LeavesTheCursorVisibilityAsTheCallerSetIt) {
  for (int shown : {0, 1}) {
    World w;
    // The empty row and column leave the position alone, so this sets the visibility and nothing
    // else.
    w.console.locate({}, {}, shown);
    // Starts as the opposite of what is expected, so the check also fails if the look never ran.
    bool shownWhileWaiting = !shown;
    // The look comes before the "E" is given, with the first drawing done; the check after the
    // call also covers the redraw that the letter causes.
    w.script({{"E", [&] { shownWhileWaiting = w.screen().cursorShown; }}, {keys::enter, {}}});
    game::GameMode mode = game::GameMode::Beginner;
    selectMode(w.state, w.io, mode);
    EXPECT_EQ(shownWhileWaiting, shown != 0) << "cursor shown " << shown;
    EXPECT_EQ(w.screen().cursorShown, shown != 0) << "cursor shown " << shown;
  }
}

}  // namespace
}  // namespace screens
