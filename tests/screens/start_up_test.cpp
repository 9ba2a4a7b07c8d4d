// Start-up and the cycle of screens: the command-line options, the first
// screen, and what follows each choice at game over, with whole games played
// from what the board shows.
#include "screens/start_up.h"

#include <gtest/gtest.h>

#include <map>

#include "game/board.h"
#include "screen_texts.h"
#include "support/mini_terminal.h"
#include "support/terminal_input.h"
#include "support/world.h"

namespace screens {
namespace {

using fakes::Step;
using fakes::trimmedRight;
using fakes::World;
using game::GameMode;
using testing::menuPrompt;
using testing::modePrompt;
namespace keys = fakes::keys;

// --- The command line ----------------------------------------------------

struct OptionCase {
  const char* commandLine;
  const char* modeScreenKeys;  // typed on the mode screen; "" when none is expected
  bool helpShown;              // the help screen, then the end of the program
  GameMode mode;
  int normalBackground;  // also the background of the help or mode screen
  int highlightBackground;
  int highlightForeground;
};

TEST(Options, AreReadFromLeftToRight) {
  const OptionCase cases[] = {
      {"", "", false, GameMode::Beginner, 1, 2, 14},
      {"/e", "", false, GameMode::Expert, 1, 2, 14},
      {"/E /I", "", false, GameMode::Intermediate, 1, 2, 14},
      {"/I /E", "", false, GameMode::Expert, 1, 2, 14},
      {"/E/I", "", false, GameMode::Intermediate, 1, 2, 14},
      {"/b", "", false, GameMode::Beginner, 0, 7, 0},
      {"/B /I", "", false, GameMode::Intermediate, 0, 7, 0},
      {"/B /H", "", true, GameMode::Beginner, 0, 7, 0},
      {"/H /B", "", true, GameMode::Beginner, 1, 2, 14},
      {"/h", "", true, GameMode::Beginner, 1, 2, 14},
      {"/O /E", "\r", false, GameMode::Beginner, 1, 2, 14},
      {"/O /E", "I\r", false, GameMode::Intermediate, 1, 2, 14},
      {"/o /B", "\r", false, GameMode::Beginner, 1, 2, 14},
      {"/B /O", "e\r", false, GameMode::Expert, 0, 7, 0},
      {"/O/X", "\r", false, GameMode::Beginner, 1, 2, 14},
      {"/E /", "", true, GameMode::Expert, 1, 2, 14},
      {"/", "", true, GameMode::Beginner, 1, 2, 14},
      {"/ E", "", true, GameMode::Beginner, 1, 2, 14},
      {"/X", "", true, GameMode::Beginner, 1, 2, 14},
      {"/1", "", true, GameMode::Beginner, 1, 2, 14},
      {"//E", "", true, GameMode::Beginner, 1, 2, 14},
      // Letters after an option letter are ignored up to the next "/".
      {"/BO", "", false, GameMode::Beginner, 0, 7, 0},
      {"/Expert", "", false, GameMode::Expert, 1, 2, 14},
      // Without a "/" a letter is no option.
      {"B", "", false, GameMode::Beginner, 1, 2, 14},
      {"E I /i", "", false, GameMode::Intermediate, 1, 2, 14},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(std::string("command line \"") + c.commandLine + "\"");
    World w({c.commandLine});
    w.state.normalBackground = 1;
    w.state.highlightBackground = 2;
    w.state.highlightForeground = 14;
    w.state.gameMode = GameMode::Expert;  // readOptions starts from Beginner itself

    bool modeScreenShown = false;
    w.script({{c.modeScreenKeys, [&] {
                 modeScreenShown = trimmedRight(w.rowText(24)) == modePrompt;
                 EXPECT_EQ(int{w.cell(1, 1).background}, c.normalBackground);
               }}});
    if (c.helpShown) {
      EXPECT_EQ(w.runUntilEnd([&] { readOptions(w.state, w.io); }), 0);
      EXPECT_EQ(trimmedRight(w.rowText(1)), std::string(19, ' ') + "Quarndellix Sequence Game");
      EXPECT_EQ(trimmedRight(w.rowText(21)), "                   up to the erroneous entry.");
      EXPECT_EQ(trimmedRight(w.rowText(22)), "") << "the help screen stands alone";
      EXPECT_EQ(trimmedRight(w.rowText(24)), "");
      EXPECT_EQ(int{w.cell(1, 1).background}, c.normalBackground);
      EXPECT_EQ(w.selectedColours(), std::make_pair(7, 0));
    } else {
      readOptions(w.state, w.io);
      EXPECT_EQ(modeScreenShown, *c.modeScreenKeys != '\0');
      EXPECT_EQ(w.state.gameMode, c.mode);
      EXPECT_EQ(w.state.normalBackground, c.normalBackground);
      EXPECT_EQ(w.state.highlightBackground, c.highlightBackground);
      EXPECT_EQ(w.state.highlightForeground, c.highlightForeground);
    }
  }
}

// "/BO" holds an O, but not after a "/": no mode screen.
TEST(Options, OnlyALetterRightAfterASlashCounts) {
  World w({"/BO"});
  readOptions(w.state, w.io);
  EXPECT_EQ(trimmedRight(w.rowText(24)), "");
  EXPECT_EQ(w.state.normalBackground, 0);
}

// --- A new game ------------------------------------------------------------

// Whatever the last game left behind, a new game starts from the first book.
TEST(NewGame, ResetsTheBoardAndDrawsAShuffledOne) {
  World w;
  game::loadBookNames(w.state);
  game::GameState& g = w.state;
  g.gameMode = GameMode::Intermediate;
  g.nextBook = 67;
  g.nextPlacedSlot = 69;
  g.highlightLimit = 12;
  g.hintShowing = true;
  g.firstUnplacedSlot = 70;
  g.booksToGo = 0;
  g.errorCount = 9;
  g.unplacedOrder.clear();
  w.console.seedRandom(4321.5);

  newGame(g, w.io);

  EXPECT_EQ(g.nextBook, 1);
  EXPECT_EQ(g.nextPlacedSlot, 2);
  EXPECT_EQ(g.highlightLimit, 0.0F);
  EXPECT_FALSE(g.hintShowing);
  EXPECT_EQ(g.firstUnplacedSlot, 4);
  EXPECT_EQ(g.lastSlot, 69);
  EXPECT_EQ(g.booksToGo, 66);
  EXPECT_EQ(g.errorCount, 0);
  ASSERT_EQ(g.unplacedOrder.size(), 66U);
  std::vector<bool> seen(67, false);
  for (char c : g.unplacedOrder) {
    const auto book = static_cast<unsigned char>(c);
    ASSERT_TRUE(book >= 1 && book <= 66 && !seen[book]) << "book " << int{book};
    seen[book] = true;
  }
  // The board shows that order from slot 4 on.
  const int firstBook = static_cast<unsigned char>(g.unplacedOrder[0]);
  EXPECT_EQ(trimmedRight(w.rowText(4, 5, 15)), g.bookNames(firstBook));
  EXPECT_EQ(w.rowText(24, 10, 17), "INTERMEDIATE MODE");
}

// --- A player that reads the board ----------------------------------------

int slotRow(int slot) {
  return slot - 18 * ((slot - 1) / 18);
}
int slotColumn(int slot) {
  return 20 * ((slot - 1) / 18) + 1;
}

// Plays the game from what the screen shows: the books to go on the status
// row give the next book, the board gives its slot and the cursor mark's,
// and the player types the arrows from one to the other and SPACE.
class BoardPlayer {
 public:
  explicit BoardPlayer(const World& w) : w_(w) { game::loadBookNames(names_); }

  // Wrong picks to make before the right one, by book number.
  std::map<int, int> wrongPicks;

  // The keys for the screen as it stands; "" when no pick is awaited.
  std::string operator()() {
    if (!picking()) return "";
    const int next = 67 - booksToGo();
    const int first = next + 3;
    const int cursor = cursorSlot(first);
    if (cursor == 0) return keys::down;  // a hint stands where the mark was
    const int target = slotOf(names_.bookNames(next), first);
    EXPECT_NE(target, 0) << "book " << next << " is not on the board";
    if (target == 0) return "";
    int& wrong = wrongPicks[next];
    if (wrong > 0) {
      --wrong;
      const int decoy = target == first ? first + 1 : first;
      return fakes::arrowsBetween(cursor, decoy) + " ";
    }
    return fakes::arrowsBetween(cursor, target) + " ";
  }

  // A game board on which the game waits for a pick.
  bool picking() const {
    return w_.rowText(22, 10, 4) == "TIME" && w_.rowText(20, 10, 9) != "GAME OVER";
  }
  int booksToGo() const { return std::stoi(w_.rowText(21, 21, 3)); }
  // The unplaced books in slot order, as names.
  std::vector<std::string> unplacedBooks() const {
    std::vector<std::string> books;
    for (int slot = 67 - booksToGo() + 3; slot <= 69; ++slot) books.push_back(nameAt(slot));
    return books;
  }

 private:
  std::string nameAt(int slot) const {
    return trimmedRight(w_.rowText(slotRow(slot), slotColumn(slot) + 4, 15));
  }
  int cursorSlot(int first) const {
    for (int slot = first; slot <= 69; ++slot) {
      if (w_.cell(slotRow(slot), slotColumn(slot) + 2).character == 16) return slot;
    }
    return 0;
  }
  int slotOf(const std::string& name, int first) const {
    for (int slot = first; slot <= 69; ++slot) {
      if (nameAt(slot) == name) return slot;
    }
    return 0;
  }
  const World& w_;
  game::GameState names_;
};

const std::string gameOverPrompt = "GAME OVER, Select <O>ptions, new <L>ist, or <ESC> to exit";

// --- The first screen -----------------------------------------------------

TEST(StartUp, OpensOnTheInstructionsInTheChosenColoursAndMode) {
  struct Case {
    const char* commandLine;
    int background;
    const char* row14;
  };
  const Case cases[] = {
      {"", 1, "In the Beginner Mode, if you make a wrong selection, I will help you"},
      {"/B", 0, "In the Beginner Mode, if you make a wrong selection, I will help you"},
      {"  /i", 1, "In the Intermediate Mode, if you make a wrong selection, I will help"},
      {"/B /E", 0, "You have selected the Expert mode, so you get no clues if you make a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("command line \"") + c.commandLine + "\"");
    World w({c.commandLine});
    w.script({{keys::escape, {}}});
    EXPECT_EQ(w.runUntilEnd([&] { startUp(w.io); }), 0);
    EXPECT_EQ(trimmedRight(w.rowText(1, 35)), "QUARNDELLIX                  Version 2.0");
    EXPECT_EQ(trimmedRight(w.rowText(14)), c.row14);
    EXPECT_EQ(trimmedRight(w.rowText(23)), menuPrompt);
    EXPECT_EQ(int{w.cell(1, 1).background}, c.background);
    EXPECT_EQ(int{w.cell(3, 1).foreground}, 7);
    EXPECT_EQ(w.selectedColours(), std::make_pair(7, 0));
  }
}

TEST(StartUp, ModeScreenFromTheCommandLineComesBeforeTheInstructions) {
  World w({"/O /E"});
  std::string selected;
  bool cursorShown = true;
  std::string row14;
  w.script({{"I",
             [&] {
               selected = trimmedRight(w.rowText(22));
               cursorShown = w.screen().cursorShown;
             }},
            {keys::enter, {}},
            {keys::escape, [&] { row14 = trimmedRight(w.rowText(14)); }}});
  EXPECT_EQ(w.runUntilEnd([&] { startUp(w.io); }), 0);
  EXPECT_EQ(selected, "Beginner Mode selected.");
  EXPECT_FALSE(cursorShown) << "the console starts with the cursor hidden";
  EXPECT_EQ(row14, "In the Intermediate Mode, if you make a wrong selection, I will help");
}

TEST(StartUp, HelpFromTheCommandLineEndsTheProgram) {
  for (const char* commandLine : {"/H", "/?", "/E /Z /I"}) {
    World w({commandLine});
    EXPECT_EQ(w.runUntilEnd([&] { startUp(w.io); }), 0) << commandLine;
    EXPECT_EQ(trimmedRight(w.rowText(2)), std::string(29, ' ') + "Game Options") << commandLine;
    EXPECT_EQ(trimmedRight(w.rowText(23)), "") << commandLine;
  }
}

// The program as a main runs it: the help from its command line reaches the
// terminal, and the end silences the tunes through their end action.
TEST(Run, WiresTheGameToThePlatformAndSilencesTheTunesAtTheEnd) {
  fakes::ManualClock clock;
  fakes::FakeTerminal terminal(clock);
  fakes::RecordingTunePlayer tunes;
  int status = -1;
  try {
    run(terminal, clock, {"/H"}, tunes);
  } catch (const fakes::ProgramEnded& ended) {
    status = ended.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_NE(terminal.output.find("Game Options"), std::string::npos);
  EXPECT_EQ(tunes.tunes, std::vector<std::string>{std::string(tunes.silenced)});
  EXPECT_EQ(terminal.restores, 1);
}

// The help screen, shown just before the program ends, needs no more of the
// terminal than its rows and the one its cursor is left on: rows 1 to 22. It
// shows in any terminal with those, asking none to grow.
// The help needs rows 1 to 21 and row 22 for the cursor: a terminal with
// them shows it whole, one with 80 columns and fewer rows the rows that fit
// above a row for the shell, a narrower one the notice for 80 x 22 without
// its ESC line. The program ends at once either way, asking nothing.
TEST(StartUp, HelpShowsInAnyTerminalWithTheRowsItUses) {
  enum class Shown { Whole, RowsThatFit, Notice };
  struct Case {
    console::TerminalSize size;
    Shown shown;
  };
  const Case cases[] = {{{25, 80}, Shown::Whole},       {{24, 80}, Shown::Whole},
                        {{22, 80}, Shown::Whole},       {{24, 120}, Shown::Whole},
                        {{21, 80}, Shown::RowsThatFit}, {{30, 79}, Shown::Notice}};
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows);
    fakes::ShownWorld w({"/H"});
    w.terminal.terminalSize = c.size;
    w.shown = fakes::MiniTerminal(c.size.rows, c.size.columns);
    EXPECT_EQ(w.runUntilEnd([&] { startUp(w.io); }), 0) << size;
    EXPECT_FALSE(fakes::askedToResize(w.terminal.output)) << size;
    w.catchUp();
    EXPECT_TRUE(w.shown.faults.empty()) << size << ": " << w.shown.faults.front();
    if (c.shown == Shown::Notice) {
      EXPECT_EQ(trimmedRight(w.shownRow(1)), "Please make the window at least 80 x 22.") << size;
      EXPECT_EQ(trimmedRight(w.shownRow(2)), "It is 79 x 30 now.") << size;
      EXPECT_EQ(trimmedRight(w.shownRow(3)), "") << size << ": no ESC to press";
      continue;
    }
    EXPECT_EQ(trimmedRight(w.shownRow(1)), std::string(19, ' ') + "Quarndellix Sequence Game")
        << size;
    const int lastRow = c.shown == Shown::Whole ? 21 : c.size.rows - 1;
    EXPECT_EQ(trimmedRight(w.shownRow(20)),
              std::string(19, ' ') + "Also highlights books from the correct one")
        << size;
    if (lastRow == 21) {
      EXPECT_EQ(trimmedRight(w.shownRow(21)), std::string(19, ' ') + "up to the erroneous entry.")
          << size;
    }
    EXPECT_EQ(w.shown.row(), lastRow + 1) << size;
    EXPECT_EQ(w.shown.column(), 1) << size;
  }
}

// The board of the first game depends on the time of day at start.
TEST(StartUp, SeedsTheShuffleFromTheClock) {
  auto firstBoard = [](double timeOfDay) {
    World w;
    w.clock.advance(timeOfDay);
    BoardPlayer player(w);
    std::vector<std::string> board;
    w.script({{"G", {}}, {keys::escape, [&] { board = player.unplacedBooks(); }}, {"Y", {}}});
    EXPECT_EQ(w.runUntilEnd([&] { startUp(w.io); }), 0) << "time of day " << timeOfDay;
    return board;
  };
  const auto start = firstBoard(0);
  EXPECT_EQ(start.size(), 66U);
  EXPECT_EQ(firstBoard(0), start);
  EXPECT_NE(firstBoard(1.25), start);
}

// With a mouse the pointer is held to rows 1 to 19 (pixel rows 0 to 144) and
// shown when the game starts; without one, neither happens.
TEST(StartUp, SetsUpTheMouseOnlyWhenThereIsOne) {
  struct Case {
    bool terminalReportsMouse;
    int pointerY;  // read with the pointer reported on row 24
    bool reportingSwitchedOn;
  };
  const Case cases[] = {{true, 144, true}, {false, 184, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminalReportsMouse ? "mouse" : "no mouse");
    World w;
    w.terminal.mouseReporting = c.terminalReportsMouse;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t buttons = 0;
    w.script({{fakes::pointerAt(5, 24), {}},
              {"G", [&] { w.mouse.readPointer(x, y, buttons); }},
              {keys::escape, {}},
              {"Y", {}}});
    EXPECT_EQ(w.runUntilEnd([&] { startUp(w.io); }), 0);
    EXPECT_EQ(y, c.pointerY);
    EXPECT_EQ(w.terminal.output.find("\x1b[?1000h") != std::string::npos, c.reportingSwitchedOn);
  }
}

// --- Game over ------------------------------------------------------------

// Runs the program with the player at the board and the script elsewhere.
struct PlayedGames {
  explicit PlayedGames(std::vector<std::string> arguments = {})
      : w(std::move(arguments)), player(w) {
    w.player = [this] {
      if (player.picking() && snapshotNextBoard) {
        boardsAfterChoice.push_back(w.screen());
        unplacedAfterChoice.push_back(player.unplacedBooks());
        snapshotNextBoard = false;
      }
      return player();
    };
  }
  // A step for the game-over prompt: looks at it, then types the key.
  Step atGameOver(const std::string& key) {
    return {key, [this, key] {
              EXPECT_EQ(w.rowText(20, 10, static_cast<int>(gameOverPrompt.size())), gameOverPrompt);
              finalBoards.push_back(w.screen());
              outputBeforeChoice = w.terminal.output.size();
              snapshotNextBoard = true;
            }};
  }

  World w;
  BoardPlayer player;
  std::vector<console::Screen> finalBoards;
  // The first board shown after each game-over choice that led to a game.
  std::vector<console::Screen> boardsAfterChoice;
  std::vector<std::vector<std::string>> unplacedAfterChoice;
  bool snapshotNextBoard = false;
  std::size_t outputBeforeChoice = 0;
};

TEST(GameOver, NewListShowsOneMomentPleaseThenAFreshBoardInTheSameMode) {
  PlayedGames run({"/I"});
  run.player.wrongPicks = {{1, 4}, {30, 1}};
  std::vector<std::string> firstBoard;
  run.w.script({{"G", {}}, run.atGameOver("L"), run.atGameOver(keys::escape)});
  run.w.player = [&run, &firstBoard, inner = run.w.player] {
    if (firstBoard.empty() && run.player.picking()) firstBoard = run.player.unplacedBooks();
    return inner();
  };
  EXPECT_EQ(run.w.runUntilEnd([&] { startUp(run.w.io); }), 0);

  ASSERT_EQ(run.finalBoards.size(), 2U);
  const console::Screen& firstEnd = run.finalBoards[0];
  EXPECT_EQ(fakes::rowText(firstEnd, 21, 43, 3), " 5 ") << "five wrong picks in the first game";
  EXPECT_EQ(fakes::rowText(firstEnd, 1, 1, 15), "  OLD TESTAMENT");
  EXPECT_EQ(fakes::rowText(firstEnd, 14, 61, 14), " 27.Revelation");

  // The tunes of four wrong picks of Genesis, then one of Amos.
  const std::vector<std::string> tunes{"MB o4 L64 C<GE-C", "MB o3 L48 C<GE-C", "MB o2 L32 C<GC",
                                       "MB o1 L16 C<C4", "MB o4 L64 C<GE-C"};
  EXPECT_EQ(run.w.tunes.tunes, tunes);

  const std::string afterChoice = run.w.terminal.output.substr(run.outputBeforeChoice);
  EXPECT_EQ(afterChoice.find("ONE MOMENT PLEASE"), std::string::npos) << "the last choice was ESC";

  ASSERT_EQ(run.boardsAfterChoice.size(), 1U);
  // The board after L: a new game in the same mode, the figures from zero.
  const console::Screen& fresh = run.boardsAfterChoice[0];
  EXPECT_EQ(fakes::rowText(fresh, 24, 10, 17), "INTERMEDIATE MODE");
  EXPECT_EQ(fakes::rowText(fresh, 21, 9, 16), "  00         66 ");
  EXPECT_EQ(fakes::rowText(fresh, 21, 43, 3), " 0 ");
  EXPECT_EQ(trimmedRight(fakes::rowText(fresh, 20, 1, 80)), "");
  EXPECT_EQ(run.unplacedAfterChoice[0].size(), 66U);
  EXPECT_NE(run.unplacedAfterChoice[0], firstBoard) << "a newly shuffled board";

  // The program ends on ESC at the second game over, the board in place.
  EXPECT_EQ(run.w.rowText(20, 10, static_cast<int>(gameOverPrompt.size())), gameOverPrompt);
  EXPECT_EQ(run.w.screen().cursorRow, 24);
  EXPECT_EQ(run.w.screen().cursorColumn, 1);
  EXPECT_EQ(run.w.selectedColours(), std::make_pair(7, 0));
}

TEST(GameOver, NewListCoversThePromptWithOneMomentPlease) {
  PlayedGames run;
  run.w.script({{"G", {}}, run.atGameOver("l"), run.atGameOver(keys::escape)});
  EXPECT_EQ(run.w.runUntilEnd([&] { startUp(run.w.io); }), 0);
  ASSERT_EQ(run.finalBoards.size(), 2U);
  // Between the two game-over prompts the terminal was shown the line.
  const std::string& output = run.w.terminal.output;
  const std::size_t prompts = output.find("GAME OVER");
  ASSERT_NE(prompts, std::string::npos);
  EXPECT_NE(output.find("ONE MOMENT PLEASE", prompts), std::string::npos);
}

TEST(GameOver, OneMomentPleaseStandsOverThePromptOnTheTerminal) {
  PlayedGames run;
  run.w.script({{"G", {}}, run.atGameOver("l"), run.atGameOver(keys::escape)});
  EXPECT_EQ(run.w.runUntilEnd([&] { startUp(run.w.io); }), 0);
  const std::string& output = run.w.terminal.output;
  const std::string_view line = "ONE MOMENT PLEASE";
  const std::size_t at = output.find(line, output.find("GAME OVER"));
  ASSERT_NE(at, std::string::npos);
  // The terminal as it stands once the line has been written.
  fakes::MiniTerminal shown(25, 80);
  shown.run(std::string_view(output).substr(0, at + line.size()));
  EXPECT_EQ(shown.text(20, 10, 37), std::string(20, ' ') + std::string(line));
}

TEST(GameOver, OptionsLeadsThroughTheModeScreenBackToTheInstructions) {
  PlayedGames run({"/B"});
  std::string selected;
  bool cursorShownOnModeScreen = true;
  std::string instructionsRow14;
  int instructionsBackground = -1;
  run.w.script({{"G", {}},
                run.atGameOver("o"),
                {"E",
                 [&] {
                   selected = trimmedRight(run.w.rowText(22));
                   cursorShownOnModeScreen = run.w.screen().cursorShown;
                 }},
                {keys::enter, {}},
                {"G",
                 [&] {
                   instructionsRow14 = trimmedRight(run.w.rowText(14));
                   instructionsBackground = run.w.cell(14, 1).background;
                 }},
                run.atGameOver(keys::escape)});
  EXPECT_EQ(run.w.runUntilEnd([&] { startUp(run.w.io); }), 0);

  EXPECT_EQ(selected, "Beginner Mode selected.");
  EXPECT_FALSE(cursorShownOnModeScreen) << "the cursor stays hidden after a game";
  EXPECT_EQ(instructionsRow14,
            "You have selected the Expert mode, so you get no clues if you make a");
  EXPECT_EQ(instructionsBackground, 0);
  ASSERT_EQ(run.boardsAfterChoice.size(), 1U);
  EXPECT_EQ(fakes::rowText(run.boardsAfterChoice[0], 24, 10, 11), "EXPERT MODE");
  EXPECT_EQ(run.finalBoards.size(), 2U);
}

TEST(GameOver, OptionsWithOnlyReturnKeepsTheMode) {
  PlayedGames run({"/E"});
  std::string row14;
  run.w.script({{"G", {}}, run.atGameOver("O"), {keys::enter, {}}, {keys::escape, [&] {
                                                                      row14 = trimmedRight(
                                                                          run.w.rowText(14));
                                                                    }}});
  EXPECT_EQ(run.w.runUntilEnd([&] { startUp(run.w.io); }), 0);
  EXPECT_EQ(row14, "You have selected the Expert mode, so you get no clues if you make a");
}

TEST(GameOver, IgnoredKeysThenEscEndsTheProgramWithTheBoardInPlace) {
  PlayedGames run;
  console::Screen before;
  run.w.script({{"G", {}}, run.atGameOver("x"), {keys::down, {}}, {"G", {}}, {keys::escape, [&] {
                                                                                before =
                                                                                    run.w.screen();
                                                                              }}});
  EXPECT_EQ(run.w.runUntilEnd([&] { startUp(run.w.io); }), 0);
  ASSERT_EQ(run.finalBoards.size(), 1U);
  EXPECT_EQ(before, run.finalBoards[0]) << "x, an arrow and G change nothing at game over";
  EXPECT_EQ(run.w.rowText(20, 10, static_cast<int>(gameOverPrompt.size())), gameOverPrompt);
  EXPECT_EQ(run.w.screen().cursorRow, 24);
  EXPECT_EQ(run.w.screen().cursorColumn, 1);
  EXPECT_EQ(run.w.selectedColours(), std::make_pair(7, 0));
}

}  // namespace
}  // namespace screens
