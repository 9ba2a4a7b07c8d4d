// Whole games and single picks on the screen model: what the board, the
// status line and the tunes show after correct and wrong picks, and the
// game-over prompt's keys.
#include "game/play.h"

#include <gtest/gtest.h>

#include "game/board_check.h"
#include "support/game_rig.h"

namespace game {
namespace {

using fakes::GameRig;
using fakes::RigOptions;
namespace keys = fakes::keys;

// A player that picks the right book each time, by keys or, when the mouse
// can do it, by pointing and clicking; then answers the game-over prompt.
void playCorrectly(GameRig& rig, bool useMouse, std::vector<std::string>& faults,
                   std::string gameOverKeys) {
  GameState& g = rig.w.state;
  int calls = 0;
  // The closure owns its copies of calls and gameOverKeys, and mutable lets both change from one
  // call to the next. It holds rig, the state and faults by reference, so the caller's faults
  // vector must live as long as the player is in use.
  rig.player = [&rig, &g, &faults, useMouse, gameOverKeys, calls]() mutable -> std::string {
    if (++calls > 500) return "";  // a pick that never happened; the test then fails
    // Tested before the board checks and the slot lookup, which need a book that is still due.
    if (g.booksToGo == 0) {
      if (gameOverKeys.empty()) return "";
      // The exchange hands the keys over once and leaves an empty string, so a prompt that did not
      // accept them gets nothing more.
      return std::exchange(gameOverKeys, "");
    }
    const std::string fault = invariantFaults(rig) + boardFaults(rig);
    if (!fault.empty())
      faults.push_back("before book " + std::to_string(g.nextBook) + ":\n" + fault);
    // Looked up afresh for each pick, because a correct pick can move the front book to another
    // slot.
    const int target = rig.slotOf(g.nextBook);
    // With the mouse, odd-numbered books go by pointer and even ones by keys, so one game mixes
    // both. When the pointer cannot make the pick, the keys below do it.
    if (useMouse && g.nextBook % 2 == 1 && rig.pickByPointer(target)) return "";
    return rig.keysToPick(target);
  };
}

TEST(WholeGame, ScriptedPlayerPlacesEveryBook) {
  struct Case {
    const char* what;
    RigOptions options;
    bool useMouse;
  };
  const Case cases[] = {
      {"Beginner, keys and mouse", {GameMode::Beginner, true, false}, true},
      {"Expert in black and white, keys only", {GameMode::Expert, false, true}, false},
  };
  for (const Case& c : cases) {
    GameRig rig(c.options);
    // Seeding comes before newGame so that whatever is drawn at random from there on is the same
    // on each run.
    rig.w.console.seedRandom(4711.0);
    rig.newGame();
    std::vector<std::string> faults;
    playCorrectly(rig, c.useMouse, faults, "l");
    const auto choice = rig.play();
    // The assertion guards the dereference below. It also leaves the whole test, so a game that
    // does not end keeps the later cases from running.
    ASSERT_TRUE(choice.has_value()) << c.what << ": the game did not end";
    EXPECT_EQ(*choice, GameOverChoice::NewList) << c.what;
    for (const std::string& fault : faults) ADD_FAILURE() << c.what << ", " << fault;

    const GameState& g = rig.w.state;
    EXPECT_EQ(g.errorCount, 0) << c.what;
    EXPECT_TRUE(rig.w.tunes.tunes.empty()) << c.what;
    // The 66 unplaced books start out in slots 4 to 69, while the finished list runs from slot 1
    // to 68.
    for (int slot = 1; slot <= 68; ++slot) {
      EXPECT_EQ(rig.cellText(slot), padded(orderedText(g, slot))) << c.what << ", slot " << slot;
    }
    // Slot 69 held a book when the game began (4 + 66 - 1), so it must have been blanked on the
    // way.
    for (int slot = 69; slot <= 72; ++slot) {
      EXPECT_EQ(rig.cellText(slot), std::string(20, ' ')) << c.what << ", slot " << slot;
    }
    // Books to go, errors and the percentage of correct picks: 66 right out of 66 gives 100.
    EXPECT_EQ(rig.w.rowText(21, 21, 44), " 0                     0                100 ") << c.what;
    // The text is 58 characters long, and 9 + 58 + 13 makes 80, so the whole row is compared and
    // leftovers at either end would show.
    EXPECT_EQ(rig.w.rowText(20), std::string(9, ' ') +
                                     "GAME OVER, Select <O>ptions, new <L>ist, or <ESC> to exit " +
                                     std::string(13, ' '))
        << c.what;
    EXPECT_FALSE(rig.w.screen().cursorShown) << c.what;
  }
}

TEST(WholeGame, GameOverKeys) {
  // Books in order: SPACE alone places each, from slot 4 on.
  const std::string ignored =
      keys::up + keys::left + keys::f1 + "x" + "\r" + " " + "G" + "1" + "n" + "Y";
  struct Case {
    std::string key;
    GameOverChoice choice;
  };
  const Case cases[] = {
      {"O", GameOverChoice::Options},       {"o", GameOverChoice::Options},
      {"L", GameOverChoice::NewList},       {"l", GameOverChoice::NewList},
      {keys::escape, GameOverChoice::Exit},
  };
  for (const Case& c : cases) {
    GameRig rig(RigOptions{GameMode::Beginner, false});
    rig.newGame(fakes::orderWith({}));
    // With the books in order, the due book is always at the front, and the cursor moves on to the
    // next slot after each pick from there.
    for (int book = 1; book <= 66; ++book) rig.then(" ");
    rig.then(ignored).then(c.key);
    const auto choice = rig.play();
    ASSERT_TRUE(choice.has_value()) << "key " << c.key;
    EXPECT_EQ(*choice, c.choice) << "key " << c.key;
    // The choice alone would not show that an ignored key had ended the prompt with the same
    // result. In that case the step holding the case's own key would still be waiting.
    EXPECT_EQ(rig.w.stepsLeft(), 0U) << "key " << c.key << ": the prompt ended early";
  }
}

TEST(CorrectPicks, FrontBookMovesIntoThePickedCell) {
  GameRig rig;
  // Slots 4, 5 and 6 hold books 1, 5 and 2, so the second pick is correct without being at the
  // front.
  rig.newGame(fakes::orderWith({1, 5, 2}));
  const GameState& g = rig.w.state;
  rig.then(" ").inspect([&] {  // Genesis, in the first unplaced slot
    EXPECT_EQ(rig.cellText(1), "  OLD TESTAMENT     ");
    EXPECT_EQ(rig.cellText(2), "  1.Genesis         ");
    EXPECT_EQ(rig.cellText(4), std::string(20, ' '));
    EXPECT_EQ(g.cursorSlot, 5);
    EXPECT_EQ(rig.cellText(5), "  \x10 Deuteronomy     ");
  });
  rig.then(keys::down + " ");  // Exodus, in slot 6
  // No choice comes back, since the script runs out with books still to place; the checks below
  // look at the board as it stands then.
  ASSERT_FALSE(rig.play());
  EXPECT_EQ(rig.cellText(3), "  2.Exodus          ");
  EXPECT_EQ(rig.cellText(5), std::string(20, ' '));
  EXPECT_EQ(g.cursorSlot, 6) << "the cursor stays on the picked cell";
  EXPECT_EQ(rig.cellText(6), "  \x10 Deuteronomy     ");
  EXPECT_EQ(g.firstUnplacedSlot, 6);
  // The first character of unplacedOrder belongs to firstUnplacedSlot, and its code is the book
  // number. Deuteronomy, book 5, has moved from slot 5 to slot 6 and still leads the order.
  EXPECT_EQ(console::codeOf(g.unplacedOrder), 5);
  EXPECT_EQ(rig.w.rowText(21, 21, 44), " 64                    0                100 ");
}

// Books 1 and 2 are placed first; then, with book 3 due, the player picks
// book 10 (2 Samuel) in slot 7. Books 3 to 9 stand in slots 6 and 8 to 13.
struct WrongPickCase {
  const char* what;
  GameMode mode;
  bool blackAndWhite;
  // Expert keeps the cursor character, the single code 16 written \x10; the other modes replace it
  // with the digits of book 10.
  const char* cursorStart;  // the cursor cell's first three characters
  bool nameHighlighted;
  bool othersHighlighted;
};

const WrongPickCase wrongPickCases[] = {
    {"Expert", GameMode::Expert, false, "  \x10", true, false},
    {"Intermediate", GameMode::Intermediate, false, " 10", true, false},
    {"Beginner", GameMode::Beginner, false, " 10", false, true},
    {"Beginner in black and white", GameMode::Beginner, true, " 10", false, true},
    {"Intermediate in black and white", GameMode::Intermediate, true, " 10", true, false},
};

// Only queues the moves; nothing happens until play runs. The two correct picks leave the cursor
// on slot 6 (book 9), and one step down reaches book 10. The same rig is returned so that callers
// can chain play or more steps.
GameRig& wrongPickOfTen(GameRig& rig) {
  rig.newGame(fakes::orderWith({1, 2, 9, 10, 3, 5, 4, 8, 6, 7}));
  rig.then(" ").then(" ").then(keys::down + " ");
  return rig;
}

TEST(WrongPicks, WhatEachModeShows) {
  for (const WrongPickCase& c : wrongPickCases) {
    GameRig rig(RigOptions{c.mode, true, c.blackAndWhite});
    ASSERT_FALSE(wrongPickOfTen(rig).play()) << c.what;
    const GameState& g = rig.w.state;
    const int normal = g.normalBackground;
    ASSERT_EQ(g.cursorSlot, 7) << c.what;
    EXPECT_TRUE(g.hintShowing) << c.what;
    EXPECT_EQ(rig.cellText(7), std::string(c.cursorStart) + " 2 Samuel        ") << c.what;
    for (int column = 1; column <= 4; ++column) {
      EXPECT_EQ(rig.w.cell(7, column).foreground, 15) << c.what << ", column " << column;
      EXPECT_EQ(rig.w.cell(7, column).background, normal) << c.what << ", column " << column;
    }
    for (int column = 5; column <= 19; ++column) {
      const console::Cell& cell = rig.w.cell(7, column);
      if (c.nameHighlighted) {
        EXPECT_EQ(cell.foreground, g.highlightForeground) << c.what << ", column " << column;
        EXPECT_EQ(cell.background, g.highlightBackground) << c.what << ", column " << column;
      } else {
        // "2 Samuel" has 8 characters and fills columns 5 to 12 in bright white; the blanks after
        // it keep colour 7.
        EXPECT_EQ(cell.foreground, column <= 12 ? 15 : 7) << c.what << ", column " << column;
        EXPECT_EQ(cell.background, normal) << c.what << ", column " << column;
      }
    }
    for (int slot = 6; slot <= 69; ++slot) {
      if (slot == 7) continue;
      const int book = bookAt(g, slot);
      // Beginner marks the unplaced books that come before the picked one: from book 3, which is
      // due, to book 9.
      const bool highlighted = c.othersHighlighted && book >= 3 && book <= 9;
      const layout::SlotPlace place = layout::slotPlace(slot);
      for (int column = place.nameColumn; column < place.nameColumn + 15; ++column) {
        const console::Cell& cell = rig.w.cell(place.row, column);
        EXPECT_EQ(cell.foreground, highlighted ? g.highlightForeground : 7)
            << c.what << ", book " << book << " in slot " << slot;
        EXPECT_EQ(cell.background, highlighted ? g.highlightBackground : normal)
            << c.what << ", book " << book << " in slot " << slot;
        // One wrong foreground ends the check of this name, so it is not reported again for each
        // of its 15 columns.
        if (cell.foreground != (highlighted ? g.highlightForeground : 7)) break;
      }
      EXPECT_EQ(rig.cellText(slot), plainCell(g, book)) << c.what << ", slot " << slot;
    }
    // The wrong pick leaves 64 books to go and counts as a pick: 2 right out of 3 is 66.7, shown
    // as 67.
    EXPECT_EQ(rig.w.rowText(21, 21, 44), " 64                    1                67  ") << c.what;
    EXPECT_EQ(rig.w.tunes.tunes, std::vector<std::string>{"tune 0"}) << c.what;
  }
}

TEST(WrongPicks, TheNextMoveTakesEveryMarkDown) {
  for (const WrongPickCase& c : wrongPickCases) {
    GameRig rig(RigOptions{c.mode, true, c.blackAndWhite});
    wrongPickOfTen(rig).then(keys::down);  // onto book 3, highlighted in Beginner
    ASSERT_FALSE(rig.play()) << c.what;
    const GameState& g = rig.w.state;
    EXPECT_FALSE(g.hintShowing) << c.what;
    EXPECT_EQ(g.highlightLimit, 0.0F) << c.what;
    EXPECT_EQ(g.cursorSlot, 8) << c.what;
    // In Beginner the cursor lands on a name that was highlighted and is expected to be plain; in
    // the other modes the name under the cursor is bright.
    EXPECT_EQ(boardFaults(rig, c.othersHighlighted ? CursorName::Plain : CursorName::Bright), "")
        << c.what;
  }
}

TEST(WrongPicks, HintNumbers) {
  struct Case {
    int book;
    const char* cell;
  };
  // Books after 39 are numbered within the New Testament behind an N: 45 - 39 gives N 6 and 66 -
  // 39 gives N27. Books up to 39 show their own number.
  const Case cases[] = {
      {45, "N 6 Romans          "}, {19, " 19 Psalms          "}, {40, "N 1 Matthew         "},
      {2, "  2 Exodus          "},  {66, "N27 Revelation      "}, {39, " 39 Malachi         "},
  };
  for (const Case& c : cases) {
    GameRig rig(RigOptions{GameMode::Intermediate});
    // The book stands in slot 4, under the cursor, while Genesis is due, so SPACE is a wrong pick
    // in each case.
    rig.newGame(fakes::orderWith({c.book}));
    rig.then(" ");
    ASSERT_FALSE(rig.play()) << "book " << c.book;
    EXPECT_EQ(rig.cellText(4), c.cell) << "book " << c.book;
  }
}

TEST(WrongPicks, TunesFollowEachBooksEarlierErrorsAndStartAgainEachGame) {
  GameRig rig(RigOptions{GameMode::Expert});
  rig.newGame(fakes::orderWith({}));
  // Each right adds 18 slots, from 4 to 22 to 40. Eight steps down then reach slot 48, which holds
  // book 45 because book n stands in slot n + 3.
  std::string toRomans = keys::right + keys::right;  // slot 40
  for (int i = 0; i < 8; ++i) toRomans += keys::down;
  rig.then(toRomans + " ");
  // F1 takes the hint down without moving the cursor; while the hint shows, SPACE would not count
  // as a pick.
  for (int i = 0; i < 4; ++i) rig.then(keys::f1 + " ");
  rig.then(keys::down + " ");  // 1 Corinthians, a different book
  std::vector<std::string> faults;
  playCorrectly(rig, false, faults, "l");
  ASSERT_EQ(rig.play(), GameOverChoice::NewList);
  // The tune number is the book's count of earlier errors, held at 3: five errors on Romans give
  // 0, 1, 2, 3, 3, and the next book starts at 0.
  EXPECT_EQ(rig.w.tunes.tunes,
            (std::vector<std::string>{"tune 0", "tune 1", "tune 2", "tune 3", "tune 3", "tune 0"}));
  EXPECT_EQ(rig.w.state.errorCount, 6);
  // The counts for single books are back at zero once the game has ended, though errorCount still
  // holds the total.
  for (int book = 0; book <= 68; ++book) {
    EXPECT_EQ(rig.w.state.bookErrorCounts(book), 0) << "book " << book;
  }

  rig.w.tunes.tunes.clear();
  // Without this the player from the first game would go on picking after the script below runs
  // out.
  rig.player = nullptr;
  rig.newGame(fakes::orderWith({}));
  rig.then(toRomans + " ");
  ASSERT_FALSE(rig.play());
  EXPECT_EQ(rig.w.tunes.tunes, std::vector<std::string>{"tune 0"});
  EXPECT_EQ(rig.w.rowText(21, 21, 44), " 66                    1                0   ");
}

TEST(WrongPicks, SpaceAndClicksAreIgnoredWhileTheHintShows) {
  GameRig rig(RigOptions{GameMode::Intermediate});
  rig.newGame(fakes::orderWith({45}));
  // nameCell gives the column first, as the pointer helpers take it, whereas the screen's cell
  // lookup takes the row first.
  const auto [column, row] = GameRig::nameCell(4);
  console::Screen withHint;
  rig.then(" ").inspect([&] { withHint = rig.w.screen(); });
  // The pointer goes to the cursor's own slot, since moving to another unplaced slot would move
  // the cursor and take the hint down.
  rig.then(" ").then(fakes::pointerAt(column, row)).then(fakes::clickAt(column, row)).then(" ");
  rig.inspect([&] {
    EXPECT_EQ(rig.w.state.errorCount, 1);
    EXPECT_EQ(rig.w.tunes.tunes.size(), 1U);
    // Comparing the whole screen also catches a redraw that the error count and the tunes would
    // not show.
    EXPECT_TRUE(rig.w.screen() == withHint) << "the hint stays as it was";
  });
  rig.then(keys::f1).then(fakes::clickAt(column, row));
  ASSERT_FALSE(rig.play());
  EXPECT_EQ(rig.w.state.errorCount, 2) << "after a key took the hint down, a click picks";
}

}  // namespace
}  // namespace game
