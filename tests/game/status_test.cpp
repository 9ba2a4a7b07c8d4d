// The status area: figures on row 21, headings on row 22, mode on row 24, and
// the clock at row 21, column 9, on a manual clock.
#include "game/status.h"

#include <gtest/gtest.h>

#include "support/game_rig.h"

namespace game {
namespace {

using fakes::GameRig;
using fakes::RigOptions;

// Modes 1 and 2 have names of their own; 3, 0 and 7 all show BEGINNER MODE, so a number outside
// the known modes still gives a complete row 24.
TEST(StatusArea, NewGameShowsFreshFiguresAndTheMode) {
  struct Case {
    int mode;
    const char* name;
  };
  const Case cases[] = {{1, "EXPERT MODE"},
                        {2, "INTERMEDIATE MODE"},
                        {3, "BEGINNER MODE"},
                        {0, "BEGINNER MODE"},
                        {7, "BEGINNER MODE"}};
  for (const Case& c : cases) {
    GameRig rig(RigOptions{static_cast<GameMode>(c.mode)});
    rig.w.state.percentCorrect = 55;  // the last game's figure is not shown
    rig.newGame();
    // The whole 80-column row is compared, so a stray character anywhere shows up. The clock's
    // text starts at column 9, 66 stands in columns 22 and 23 and the error count in column 44;
    // the percentage's place from column 61 stays blank until a score is shown.
    EXPECT_EQ(rig.w.rowText(21), std::string(8, ' ') + "  00" + std::string(9, ' ') + "66" +
                                     std::string(20, ' ') + "0" + std::string(36, ' '))
        << c.name;
    EXPECT_EQ(rig.w.rowText(24), std::string(9, ' ') + c.name +
                                     std::string(48 - std::string(c.name).size(), ' ') +
                                     "<ESC> to quit" + std::string(10, ' '))
        << c.name;
    for (int row : {19, 20, 23, 25}) EXPECT_EQ(rig.w.rowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(rig.w.state.booksToGo, 66);
    EXPECT_EQ(rig.w.state.errorCount, 0);
  }
}

// The percentage is right answers out of all answers, with halves going to the even neighbour: 1
// of 8 is 12.5 and shows 12, 3 of 8 is 37.5 and shows 38. Rounding halves up would pass the second
// and fail the first.
TEST(StatusArea, ScoreFiguresAndPercentRoundingToEven) {
  struct Case {
    int correct, wrong;
    int percent;
    const char* row21;  // columns 21 to 64
  };
  const Case cases[] = {
      {1, 0, 100, " 65                    0                100 "},
      {0, 1, 0, " 66                    1                0   "},
      {1, 7, 12, " 65                    7                12  "},
      {3, 5, 38, " 63                    5                38  "},
      {2, 1, 67, " 64                    1                67  "},
      {57, 12, 83, " 9                     12               83  "},
  };
  for (const Case& c : cases) {
    GameRig rig;
    rig.newGame();
    // Right answers reach updateScore only as books gone from the 66: 57 right leaves 9 to go, and
    // 57 of 57 + 12 is 82.6, shown as 83.
    rig.w.state.booksToGo = static_cast<std::int16_t>(66 - c.correct);
    rig.w.state.errorCount = static_cast<std::int16_t>(c.wrong);
    updateScore(rig.w.state, rig.w.io);
    EXPECT_EQ(rig.w.state.percentCorrect, c.percent) << c.correct << " right, " << c.wrong;
    EXPECT_EQ(rig.w.rowText(21, 21, 44), c.row21) << c.correct << " right, " << c.wrong;
  }
}

// Figures are left-aligned, so a shorter one has to blank what the longer one used: without that,
// 9 over 10 would read 90 and 50 over 100 would read 500.
TEST(StatusArea, ShrinkingFiguresLeaveNoStaleDigit) {
  GameRig rig;
  rig.newGame();
  GameState& g = rig.w.state;
  g.booksToGo = 10;
  g.errorCount = 0;
  updateScore(g, rig.w.io);
  EXPECT_EQ(rig.w.rowText(21, 21, 44), " 10                    0                100 ");
  g.booksToGo = 9;
  updateScore(g, rig.w.io);
  EXPECT_EQ(rig.w.rowText(21, 21, 4), " 9  ") << "column 23 blank";
  g.booksToGo = 65;
  updateScore(g, rig.w.io);
  g.errorCount = 1;
  updateScore(g, rig.w.io);
  EXPECT_EQ(rig.w.rowText(21, 60, 5), " 50  ") << "100 to 50 leaves column 63 blank";
}

// The clock after a reset and the given seconds of real time, with
// updateClock called once at the end.
struct ClockCase {
  double seconds;
  const char* shown;  // columns 9 to 16
};

// Nothing is rewritten in the first second, so 0.99 still shows 00 though it would round to 1.
// After that halves round to even: 58.5 gives 58, and 59.5 gives 60, shown as 1:00. The largest,
// 32767, is 546 * 60 + 7.
TEST(StatusClock, TextsAfterElapsedTime) {
  const ClockCase cases[] = {
      {0.0, "  00    "},    {0.99, "  00    "},    {1.0, "  01    "},   {7.0, "  07    "},
      {58.5, "  58    "},   {59.0, "  59    "},    {59.5, " 1:00   "},  {60.0, " 1:00   "},
      {61.0, " 1:01   "},   {600.0, " 10:00  "},   {754.0, " 12:34  "}, {3599.0, " 59:59  "},
      {3600.0, " 60:00  "}, {32767.0, " 546:07 "},
  };
  for (const ClockCase& c : cases) {
    GameRig rig;
    rig.newGame();
    rig.w.clock.advance(c.seconds);
    updateClock(rig.w.state, rig.w.io, false);
    EXPECT_EQ(rig.w.rowText(21, 9, 8), c.shown) << c.seconds << " s";
  }
}

TEST(StatusClock, RewritesOnlyASecondAfterTheLastRewriteAndPutsTheCursorBack) {
  GameRig rig;
  rig.newGame();
  auto& con = rig.w.console;
  rig.w.clock.advance(1.5);
  con.locate(20, 35, 1);
  updateClock(rig.w.state, rig.w.io, false);
  EXPECT_EQ(rig.w.rowText(21, 9, 4), "  02") << "1.5 s rounds to even";
  EXPECT_EQ(con.cursorRow(), 20);
  EXPECT_EQ(con.cursorColumn(), 35);
  EXPECT_TRUE(rig.w.screen().cursorShown);

  // 2.4 s in: only 0.9 s since the last rewrite, so nothing moves.
  rig.w.clock.advance(0.9);
  con.locate(5, 7, 0);
  const console::Screen before = rig.w.screen();
  updateClock(rig.w.state, rig.w.io, false);
  EXPECT_TRUE(rig.w.screen() == before) << "nothing written, cursor not moved";

  // The second is counted from the moment of the last rewrite, 1.5 s, not from the 2 it showed:
  // 2.6 - 1.5 is 1.1, so a rewrite is due, where 2.6 - 2 would not be enough.
  rig.w.clock.advance(0.2);
  updateClock(rig.w.state, rig.w.io, false);
  EXPECT_EQ(rig.w.rowText(21, 9, 4), "  03") << "2.6 s";
  EXPECT_EQ(con.cursorRow(), 5);
  EXPECT_EQ(con.cursorColumn(), 7);
}

// Our choices beyond the 16-bit day: past midnight the clock keeps counting
// on from the reset; past 32,767 s it stays at 546:07.
TEST(StatusClock, MidnightAndVeryLongGames) {
  struct Case {
    const char* what;
    double startBeforeMidnight;  // seconds
    std::vector<double> steps;   // updateClock after each
    const char* shown;
  };
  // The long game passes the limit one second at a time, at 32766, 32767 and 32768; its last step
  // of 5000 crosses midnight as well, which comes at 36000.
  const Case cases[] = {
      {"over midnight", 30.0, {20.0, 20.0}, "  40    "},
      {"over midnight in one step", 30.0, {45.0}, "  45    "},
      {"reset just before midnight", 0.5, {1.0}, "  01    "},
      {"a long game", 36000.0, {32766.0, 1.0, 1.0, 5000.0}, " 546:07 "},
      {"a long game over midnight", 100.0, {32000.0, 800.0, 3000.0}, " 546:07 "},
  };
  for (const Case& c : cases) {
    GameRig rig;
    // The manual clock's day starts at 10:00.
    rig.w.clock.advance(14 * 3600.0 - c.startBeforeMidnight);
    rig.newGame();
    for (double step : c.steps) {
      rig.w.clock.advance(step);
      updateClock(rig.w.state, rig.w.io, false);
      // A count that wrapped round to a negative number would put its sign in column 9. Checking
      // after every step keeps a later step from hiding it.
      ASSERT_NE(rig.w.rowText(21, 9, 1), "-") << c.what;
    }
    EXPECT_EQ(rig.w.rowText(21, 9, 8), c.shown) << c.what;
    EXPECT_EQ(rig.w.rowText(21, 16, 5), "     ") << c.what << ": nothing reaches column 21";
  }
}

// Below a minute, two blanks and two digits. From 60 on there is one blank and the minutes are not
// padded, so the colon moves right with them: third character in 1:00, fourth in 10:00, fifth in
// 546:07.
TEST(StatusClock, FormsAndColonPlaces) {
  struct Case {
    int seconds;
    const char* text;
  };
  const Case cases[] = {{0, "  00"},    {9, "  09"},     {59, "  59"},    {60, " 1:00"},
                        {599, " 9:59"}, {600, " 10:00"}, {754, " 12:34"}, {32767, " 546:07"}};
  for (const Case& c : cases) EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace game
