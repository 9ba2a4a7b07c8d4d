// The review list: where each entry stands, the prompt, and the keys that
// close it.
#include "screens/review.h"

#include <gtest/gtest.h>

#include "game/board.h"
#include "screen_texts.h"
#include "support/terminal_input.h"
#include "support/world.h"

namespace screens {
namespace {

using fakes::World;
using testing::TextAt;
namespace keys = fakes::keys;

// Googletest builds a new fixture for each test, so each starts with loaded names and an untouched
// screen.
struct Review : ::testing::Test {
  Review() {
    game::loadBookNames(w.state);
    w.state.normalBackground = 1;
    w.console.setColour(7, 1);
  }
  World w;
};

TEST_F(Review, EntriesStandInFourListColumns) {
  // Each text followed by a blank.
  const TextAt cases[] = {
      {1, 1, " OLD TESTAMENT"},
      {2, 1, "  1.Genesis"},
      {11, 1, " 10.2 Samuel"},
      {18, 1, " 17.Esther"},
      {1, 21, " 18.Job"},
      {18, 21, " 35.Habakkuk"},
      {1, 41, " 36.Zephaniah"},
      {4, 41, " 39.Malachi"},
      {5, 41, " NEW TESTAMENT"},
      {6, 41, "  1.Matthew"},
      {18, 41, " 13.1 Thessalonians"},
      {14, 61, " 27.Revelation"},
  };
  // The entries are read after the list has closed, which works because closing it leaves them
  // standing.
  w.script({{"x", {}}});
  showReviewList(w.state, w.io);
  for (const TextAt& c : cases) {
    const std::string text = c.text;
    // One cell more than the text is read: 12 for "  1.Genesis", which has 11. A longer entry
    // would fail there.
    EXPECT_EQ(w.rowText(c.row, c.column, static_cast<int>(text.size()) + 1), text + " ")
        << "row " << c.row << " column " << c.column;
  }
  // The longest entry of the last list column ends at column 79.
  EXPECT_EQ(w.rowText(1, 61), " 14.2 Thessalonians ");
  // Revelation on row 14 is the last entry, so the rest of this list column stays blank.
  for (int row = 15; row <= 19; ++row) {
    EXPECT_EQ(w.rowText(row, 61), std::string(20, ' ')) << "row " << row;
  }
  EXPECT_EQ(w.rowText(19), std::string(80, ' '));
  // Row 20 is skipped, since Good Luck has replaced the prompt there by now.
  for (int row = 21; row <= 25; ++row) EXPECT_EQ(w.rowText(row), std::string(80, ' '));
  for (int column = 1; column <= console::screenColumns; ++column) {
    ASSERT_EQ(int{w.cell(2, column).background}, 1) << "column " << column;
  }
}

TEST_F(Review, WaitsWithTheCursorShownAfterThePrompt) {
  console::Screen waiting;
  w.script({{"x", [&] { waiting = w.screen(); }}});
  showReviewList(w.state, w.io);
  EXPECT_EQ(fakes::rowText(waiting, 20, 1, 28), "Press any key to begin game.");
  EXPECT_TRUE(waiting.cursorShown);
  EXPECT_EQ(waiting.cursorRow, 20);
  // The prompt fills columns 1 to 28.
  EXPECT_EQ(waiting.cursorColumn, 29);
}

TEST_F(Review, AnyKeyWritesGoodLuckAndReturns) {
  const std::string keys[] = {"x", "R", " ", keys::enter, keys::escape, keys::down, keys::f1};
  for (const std::string& key : keys) {
    // Each key gets its own world instead of the fixture's, so a Good Luck left by the key before
    // cannot pass for this one's.
    World one;
    game::loadBookNames(one.state);
    one.script({{key, {}}});
    showReviewList(one.state, one.io);
    // 13 blanks, 9 letters and 58 blanks fill all 80 columns, so nothing of the prompt may remain.
    EXPECT_EQ(one.rowText(20), "             Good Luck" + std::string(58, ' '))
        << "key " << ::testing::PrintToString(key);
    EXPECT_FALSE(one.screen().cursorShown);
    EXPECT_EQ(one.screen().cursorRow, 21);
    EXPECT_EQ(one.screen().cursorColumn, 1);
  }
}

TEST_F(Review, AMouseClickDoesNotEndTheWait) {
  std::string rowAfterClick;
  // The second step runs only if the program waits again after the click. Had the click closed the
  // list, rowAfterClick would stay empty and the comparison fail.
  w.script({{fakes::clickAt(10, 5), {}}, {"k", [&] { rowAfterClick = w.rowText(20, 1, 28); }}});
  showReviewList(w.state, w.io);
  EXPECT_EQ(rowAfterClick, "Press any key to begin game.");
}

}  // namespace
}  // namespace screens
