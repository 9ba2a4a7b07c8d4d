// The selection cursor: arrow keys at the bounds of the unplaced area, the
// pointer following and clicking, and the quit prompt on row 20.
#include "game/selection.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/board.h"
#include "game/board_check.h"
#include "support/game_rig.h"

namespace game {
namespace {

using fakes::GameRig;
using fakes::RigOptions;
namespace keys = fakes::keys;

// A board in order whose unplaced area starts at the given slot, as it would
// after that many correct picks less four.
void narrowTo(GameRig& rig, int firstSlot) {
  // With the books in order, slot s holds book s - 3. The three fields must change together,
  // because the book in a slot is found by its distance from firstUnplacedSlot. For slot 19, 15
  // books are dropped and book 16 is due. The screen and booksToGo stay as newGame left them.
  rig.newGame(fakes::orderWith({}));
  GameState& g = rig.w.state;
  g.unplacedOrder.erase(0, static_cast<std::size_t>(firstSlot - 4));
  g.firstUnplacedSlot = static_cast<std::int16_t>(firstSlot);
  g.nextBook = static_cast<std::int16_t>(firstSlot - 3);
}

TEST(CursorKeys, MovesAndBounds) {
  struct Case {
    const char* what;
    int firstSlot;
    int from;
    std::string key;
    int to;
  };
  // Slots run down columns of 18 rows, so left and right are steps of 18, held to the ends of the
  // unplaced area: 21 - 18 = 3 becomes 4, and 52 + 18 = 70 becomes 69. Up and down are steps of
  // one that cross from column to column and stop at the ends without wrapping.
  const Case cases[] = {
      {"up at the first slot", 4, 4, keys::up, 4},
      {"down at the last slot", 4, 69, keys::down, 69},
      {"down", 4, 10, keys::down, 11},
      {"up", 4, 10, keys::up, 9},
      {"down from row 18 to the next column", 4, 18, keys::down, 19},
      {"up from row 1 to the previous column", 4, 37, keys::up, 36},
      {"up from row 1, the previous column already placed", 19, 19, keys::up, 19},
      {"left to the same row", 4, 40, keys::left, 22},
      {"left from within 18 of the first slot", 4, 21, keys::left, 4},
      {"left from the next column, row above the first", 4, 20, keys::left, 4},
      {"left just far enough", 4, 22, keys::left, 4},
      {"left, one more", 4, 23, keys::left, 5},
      {"right to the same row", 4, 4, keys::right, 22},
      {"right from within 18 of the last slot", 4, 52, keys::right, 69},
      {"right just far enough", 4, 51, keys::right, 69},
      {"right, one less", 4, 50, keys::right, 68},
      {"a function key stays", 4, 30, keys::f1, 30},
      {"Home stays", 4, 30, "\x1b[H", 30},
      {"a letter stays", 4, 30, "x", 30},
  };
  for (const Case& c : cases) {
    GameRig rig;
    narrowTo(rig, c.firstSlot);
    GameState& g = rig.w.state;
    // Only the state is set here. The selection loop has to draw the cursor itself, even for a key
    // that moves nothing.
    g.cursorSlot = static_cast<std::int16_t>(c.from);
    rig.then(c.key);
    // select() returns false when the input runs out without a pick, so this also shows that none
    // of these keys picks.
    EXPECT_FALSE(rig.select()) << c.what;
    EXPECT_EQ(g.cursorSlot, c.to) << c.what;
    EXPECT_EQ(rig.cellText(c.to), cursorCell(g, bookAt(g, c.to))) << c.what;
    // A cursor that moved must leave a plain cell behind. Where it stayed, the same cell has just
    // been checked as the cursor's, so the plain check would contradict it.
    if (c.from != c.to) {
      EXPECT_EQ(rig.cellText(c.from), plainCell(g, bookAt(g, c.from))) << c.what;
    }
    // pickedBook follows the cursor with each move and does not wait for a pick.
    EXPECT_EQ(g.pickedBook, bookAt(g, c.to)) << c.what;
    const layout::SlotPlace place = layout::slotPlace(c.to);
    // The third column of the cell holds the arrow, which is drawn bright.
    EXPECT_EQ(rig.w.cell(place.row, place.cellColumn + 2).foreground, 15) << c.what;
  }
}

TEST(CursorKeys, SpacePicksTheBookUnderTheCursor) {
  GameRig rig;
  rig.newGame(fakes::orderWith({}));
  rig.w.state.cursorSlot = 4;
  // Down goes from slot 4 to 5 and right to 23, which holds book 23 - 3 = 20, Proverbs.
  rig.then(keys::down + keys::right + " ");
  ASSERT_TRUE(rig.select());
  EXPECT_EQ(rig.w.state.cursorSlot, 23);
  EXPECT_EQ(rig.w.state.pickedBook, 20);
  EXPECT_EQ(rig.w.state.cursorCellText, "  \x10 Proverbs");
}

// After a wrong pick of Romans (slot 4) in Intermediate mode, any extended
// key takes the hint down and draws the cursor again, moving or not.
TEST(CursorKeys, AnyExtendedKeyTakesTheHintDown) {
  // None of the three moves the cursor: up is already at the first slot, and the other two, F1 and
  // Page Down, are not cursor moves here.
  for (const std::string& key : {keys::up, keys::f1, std::string("\x1b[6~")}) {
    GameRig rig(RigOptions{GameMode::Intermediate});
    rig.newGame(fakes::orderWith({45}));
    rig.then(" ").then(key);
    ASSERT_FALSE(rig.play());
    const GameState& g = rig.w.state;
    EXPECT_FALSE(g.hintShowing);
    EXPECT_EQ(g.cursorSlot, 4);
    EXPECT_EQ(rig.cellText(4), cursorCell(g, 45));
    // These are the columns of the name, which the hint had highlighted; each must be back on the
    // normal background.
    for (int column = 5; column <= 19; ++column) {
      EXPECT_EQ(rig.w.cell(4, column).background, 1) << "column " << column;
    }
  }
}

TEST(QuitPrompt, AnswerNoGoesOnWithTheClockRunningMeanwhile) {
  GameRig rig(RigOptions{GameMode::Intermediate});
  rig.newGame(fakes::orderWith({45}));
  rig.w.quietSeconds = 1.5;
  console::Screen board;
  std::string clockAtPrompt;
  rig.then(" ").inspect([&] { board = rig.w.screen(); });
  rig.then(keys::escape).inspect([&] {
    const auto& screen = rig.w.screen();
    EXPECT_EQ(rig.w.rowText(20, 10, 26), "Quitting already? (Y/N):  ");
    EXPECT_TRUE(screen.cursorShown);
    clockAtPrompt = rig.w.rowText(21, 9, 4);
  });
  rig.then(keys::escape).then(keys::up).then("x").then(" ");
  rig.inspect([&] {
    const auto& screen = rig.w.screen();
    EXPECT_EQ(rig.w.rowText(20, 10, 26), "Quitting already? (Y/N):  ") << "other keys do nothing";
    EXPECT_NE(rig.w.rowText(21, 9, 4), clockAtPrompt) << "the clock runs beside the prompt";
    EXPECT_EQ(screen.cursorRow, 20) << "the clock puts the cursor back";
    EXPECT_EQ(screen.cursorColumn, 35);
    EXPECT_EQ(rig.w.state.errorCount, 1);
  });
  rig.then("N");
  ASSERT_FALSE(rig.play());
  const auto& screen = rig.w.screen();
  EXPECT_EQ(rig.w.rowText(20), std::string(80, ' '));
  EXPECT_FALSE(screen.cursorShown);
  EXPECT_TRUE(rig.w.state.hintShowing) << "the hint is still up";
  for (int row = 1; row <= 18; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(screen.at(row, column), board.at(row, column)) << row << ", " << column;
    }
  }
}

TEST(QuitPrompt, ClicksWhileItAsksAreNotRead) {
  GameRig rig;
  rig.newGame(fakes::orderWith({}));
  const auto [column, row] = GameRig::nameCell(4);
  // The pointer is put on the cursor's slot before the prompt, so that neither click below moves
  // the cursor; a press that does so would not pick in any case.
  rig.then(fakes::pointerAt(column, row)).then(keys::escape).then(fakes::clickAt(column, row));
  rig.then("n").inspect([&] { EXPECT_EQ(rig.w.state.nextBook, 1) << "nothing picked"; });
  rig.then(fakes::clickAt(column, row));
  ASSERT_FALSE(rig.play());
  EXPECT_EQ(rig.w.state.nextBook, 2) << "a click after the prompt picks";
}

TEST(QuitPrompt, AButtonPressedWhileItAsksAndHeldPastNDoesNotPick) {
  GameRig rig;
  rig.newGame(fakes::orderWith({}));
  const auto [column, row] = GameRig::nameCell(4);
  rig.then(fakes::pointerAt(column, row)).then(keys::escape).then(fakes::pressAt(column, row));
  // The button is still down when the prompt closes. The first pass back on the board must take it
  // as held and not as a new press, or Genesis would be placed here.
  rig.then("n").then(fakes::releaseAt(column, row)).inspect([&] {
    EXPECT_EQ(rig.w.state.nextBook, 1) << "nothing picked";
  });
  rig.then(fakes::clickAt(column, row));
  ASSERT_FALSE(rig.play());
  EXPECT_EQ(rig.w.state.nextBook, 2) << "a click after the release picks";
}

// A pass that finds no input waits until something is due (at the board,
// the clock's next rewrite, up to a second on). The pointer moved while the
// prompt was up: the pass after N follows it, with no wait before it.
TEST(QuitPrompt, APointerMovedWhileItAsksMovesTheCursorOnThePassAfterN) {
  GameRig rig;
  rig.newGame(fakes::orderWith({}));
  GameState& g = rig.w.state;
  const auto [column, row] = GameRig::nameCell(10);
  // ESC and the motion in one read: the ESC is a key at once.
  rig.then(keys::escape + fakes::pointerAt(column, row)).then("n");
  rig.inspect([&] { EXPECT_EQ(g.cursorSlot, 10) << "at the first wait after N"; });
  rig.w.terminal.idleReadsAdvanceClock = false;
  rig.w.quietSeconds = 0.0;
  const auto answer = rig.w.terminal.onIdleRead;
  rig.w.terminal.onIdleRead = [&] {
    // A read that does not wait is a pass going on: nobody types meanwhile.
    if (rig.w.terminal.lastReadWait != 0) answer();
  };
  const double start = rig.w.clock.now;
  EXPECT_FALSE(rig.play());
  EXPECT_EQ(rig.w.clock.now, start) << "the clock never ran";
}

TEST(QuitPrompt, AnswerYesEndsTheProgram) {
  for (const char* yes : {"Y", "y"}) {
    GameRig rig;
    rig.newGame();
    rig.then(keys::escape).then("q").then(yes);
    try {
      rig.play();
      ADD_FAILURE() << yes << ": the program did not end";
    } catch (const fakes::ProgramEnded& ended) {
      EXPECT_EQ(ended.status, 0) << yes;
    }
    auto& con = rig.w.console;
    EXPECT_EQ(rig.w.rowText(20, 1, 36), std::string(9, ' ') + "Quitting already? (Y/N): Y ") << yes;
    EXPECT_EQ(con.cursorRow(), 24) << yes;
    EXPECT_EQ(con.cursorColumn(), 1) << yes;
    EXPECT_TRUE(rig.w.screen().cursorShown) << yes;
    EXPECT_EQ(rig.w.rowText(22, 10, 4), "TIME") << yes << ": the screen is left as it was";
    con.printText("*");  // shows the colours left selected
    EXPECT_EQ(rig.w.cell(24, 1).foreground, 7) << yes;
    EXPECT_EQ(rig.w.cell(24, 1).background, 0) << yes;
  }
}

// The pointer: the board's name cell of a slot as the terminal numbers it.
std::pair<int, int> over(int slot) {
  return GameRig::nameCell(slot);
}

TEST(Pointer, FollowingAndClicking) {
  GameRig rig;
  rig.newGame(fakes::orderWith({}));
  GameState& g = rig.w.state;
  const auto [c10, r10] = over(10);
  const auto [c30, r30] = over(30);
  rig.then(fakes::pointerAt(c10, r10)).inspect([&] {
    EXPECT_EQ(g.cursorSlot, 10);
    EXPECT_EQ(g.lastMouseSlot, 10);
    EXPECT_EQ(rig.cellText(10), cursorCell(g, 7));
    EXPECT_EQ(rig.cellText(4), plainCell(g, 1));
  });
  // The keyboard takes the cursor away; the pointer over lastMouseSlot, the
  // cursor's slot or outside the unplaced area does not pull it back.
  rig.then(keys::down + keys::down);
  // Passing over slot 12 does not change lastMouseSlot, because the cursor is already there. It
  // still reads 10, and so the return to slot 10 in the next line does not move the cursor either.
  rig.then(fakes::pointerAt(c10 + 3, r10)).then(fakes::pointerAt(over(12).first, over(12).second));
  rig.then(fakes::pointerAt(1, 1)).then(fakes::pointerAt(c10, r10));
  rig.inspect([&] {
    EXPECT_EQ(g.cursorSlot, 12);
    EXPECT_EQ(g.lastMouseSlot, 10);
  });
  // A click there picks the book at the cursor, not the one under the pointer.
  rig.then(fakes::clickAt(c10, r10));
  ASSERT_FALSE(rig.play());
  EXPECT_EQ(g.errorCount, 1);
  EXPECT_EQ(g.cursorSlot, 12);
  // Slot 12 holds book 12 - 3 = 9. The pointer was over slot 10, so a pick from there would have
  // shown a 7.
  EXPECT_EQ(rig.cellText(12).substr(0, 3), "  9") << "the wrong pick was book 9, at the cursor";

  // Any other slot of the unplaced area: the cursor follows again.
  rig.then(fakes::pointerAt(c30, r30));
  // play() goes on from the state as it stands, with the hint of the wrong pick still up. A
  // pointer move that takes the cursor along also takes the hint down.
  ASSERT_FALSE(rig.play());
  EXPECT_EQ(g.cursorSlot, 30);
  EXPECT_EQ(g.lastMouseSlot, 30);
  EXPECT_FALSE(g.hintShowing);
}

// mlterm 3.9, recorded: after a key it reports one pointer motion and no
// more, so a click on a book comes where no motion went. The pointer was
// over the book before its button went down: the click picks it, also
// after a wrong pick, whose hint it takes down on the way.
TEST(Pointer, AClickWhereNoMotionWentPicks) {
  std::vector<int> first;
  for (int book = 2; book <= 27; ++book) first.push_back(book);
  first.push_back(1);  // Genesis on slot 30, at column 24, row 12
  GameRig rig(RigOptions{GameMode::Intermediate});
  rig.newGame(fakes::orderWith(first));
  ASSERT_EQ(rig.slotOf(1), 30);
  rig.then(" ").inspect([&] { EXPECT_TRUE(rig.w.state.hintShowing) << "book 2 was picked"; });
  rig.then("\x1b[<35;60;15M").then("\x1b[<0;24;12M\x1b[<0;24;12m");
  ASSERT_FALSE(rig.play());
  const GameState& g = rig.w.state;
  EXPECT_EQ(g.nextBook, 2) << "Genesis was picked";
  EXPECT_EQ(g.errorCount, 1);
  EXPECT_EQ(g.cursorSlot, 30);
}

TEST(Pointer, HeldButtonPicksOnceUntilReleased) {
  GameRig rig;
  rig.newGame(fakes::orderWith({}));
  const auto [column, row] = over(20);
  rig.then(fakes::pointerAt(column, row)).then(fakes::pressAt(column, row));
  EXPECT_TRUE(rig.select());
  // One column on is still the same slot, so the cursor does not move and only the held button can
  // be the reason for no pick.
  rig.then(fakes::pointerAt(column + 1, row));  // still held, a little further on
  EXPECT_FALSE(rig.select()) << "a held button does not pick again";
  // The release makes the button ready again. What is known of the button carries over from one
  // select() call to the next.
  rig.then(fakes::releaseAt(column + 1, row)).then(fakes::pressAt(column + 1, row));
  EXPECT_TRUE(rig.select());
}

TEST(Pointer, AClickRightAfterAPickIsNotLost) {
  GameRig rig;
  rig.newGame(fakes::orderWith({}));
  const auto [column, row] = over(20);
  // Both clicks are already waiting when the first is read.
  rig.w.terminal.type(fakes::pointerAt(column, row));
  rig.w.terminal.type(fakes::clickAt(column, row));
  rig.w.terminal.type(fakes::clickAt(column, row));
  // The pointer report brings the cursor to slot 20 and the first press picks. select() must
  // return there and leave the release and the second click for the next call.
  EXPECT_TRUE(rig.select());
  rig.then("x");  // keeps the run going past the first idle pass
  EXPECT_TRUE(rig.select()) << "the second click picks too";
}

TEST(Pointer, ClicksOverPlacesWithoutAnUnplacedBookDoNothing) {
  struct Case {
    const char* what;
    int column, row;
  };
  // A cell is 20 columns wide and its name takes the 5th to 19th, so columns 20, 22, 41 and 80 lie
  // beside a name. Column 65 is the 5th of the last cell, where rows 16 and 18 are slots 54 + 16 =
  // 70 and 72, past the last book in 69.
  const Case cases[] = {
      {"the heading", 5, 1},
      {"the placed list", 6, 2},
      {"an empty cell", 5, 3},
      {"an empty slot after 69", 65, 16},
      {"slot 72", 65, 18},
      {"a gap before a name", 22, 1},
      {"the last column of a cell", 20, 5},
      {"the first column of a cell", 41, 5},
      {"row 19", 10, 19},
      {"the status rows, held to row 19", 25, 21},
      {"column 80", 80, 4},
      {"the emptied first cell", 5, 4},
  };
  for (const Case& c : cases) {
    GameRig rig;
    rig.newGame(fakes::orderWith({}));
    rig.then(" ");  // Genesis placed: slot 2 holds it, slot 4 is empty
    rig.then(fakes::pointerAt(c.column, c.row)).then(fakes::clickAt(c.column, c.row));
    EXPECT_FALSE(rig.play()) << c.what;
    EXPECT_EQ(rig.w.state.cursorSlot, 5) << c.what;
    // The cursor waits on slot 5 with Exodus, the book due. A click wrongly taken as a pick would
    // place it and raise nextBook to 3, so the error count alone would not show it.
    EXPECT_EQ(rig.w.state.nextBook, 2) << c.what;
    EXPECT_EQ(rig.w.state.errorCount, 0) << c.what;
  }
}

TEST(Pointer, EachGameStartsWithThePointerOverSlot72) {
  GameRig rig;
  rig.newGame(fakes::orderWith({}));
  // The pointer was left over slot 30 before this game began.
  const auto [column, row] = over(30);
  rig.w.terminal.type(fakes::pointerAt(column, row));
  // The report is read here, before play() begins, so the console has already seen this position
  // when the game's first pass runs.
  rig.w.console.pollKey();
  rig.then("x").inspect([&] {
    EXPECT_EQ(rig.w.state.cursorSlot, 4) << "the cursor does not follow until the mouse moves";
  });
  // The report must name a new position to count as a movement. One row down is slot 31.
  rig.then(fakes::pointerAt(column, row + 1));
  ASSERT_FALSE(rig.play());
  EXPECT_EQ(rig.w.state.cursorSlot, 31);
}

TEST(Pointer, LastMouseSlotCarriesIntoTheNextGame) {
  GameRig rig;
  // Set before newGame(), since the point is that starting a game leaves this field alone.
  rig.w.state.lastMouseSlot = 10;  // where the pointer left the cursor last game
  rig.newGame(fakes::orderWith({}));
  const auto [column, row] = over(10);
  rig.then(fakes::pointerAt(column, row)).inspect([&] {
    EXPECT_EQ(rig.w.state.cursorSlot, 4) << "the pointer over slot 10 does not move it";
  });
  // The pointer is over slot 10 and the cursor on slot 4. A pick under the pointer would be book 7
  // and an error; the one at the cursor is Genesis, the book due.
  rig.then(fakes::clickAt(column, row));
  ASSERT_FALSE(rig.play());
  EXPECT_EQ(rig.w.state.nextBook, 2) << "the click picked Genesis at the cursor";
}

TEST(Pointer, WithoutAMouseOnlyTheKeysAct) {
  GameRig rig(RigOptions{GameMode::Beginner, false});
  EXPECT_EQ(rig.w.state.mouseButtons, 0);
  rig.newGame(fakes::orderWith({}));
  const auto [column, row] = over(10);
  // With a mouse, the first report would take the cursor to slot 10 and the click would then pick
  // book 7. Here both must pass without effect.
  rig.then(fakes::pointerAt(column, row)).then(fakes::clickAt(column, row));
  ASSERT_FALSE(rig.play());
  EXPECT_EQ(rig.w.state.cursorSlot, 4);
  EXPECT_EQ(rig.w.state.nextBook, 1);
}

}  // namespace
}  // namespace game
