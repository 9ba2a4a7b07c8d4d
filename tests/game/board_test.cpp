// The book table, the slot grid and the texts the board's cells show.
#include "game/board.h"

#include <gtest/gtest.h>

#include "support/game_rig.h"

namespace game {
namespace {

using fakes::GameRig;

// Books are numbered from 1 in canonical order, and that number doubles as the book's place in the
// finished list, so swapping two names would also change which pick counts as next. The array
// counts from 0, hence the book - 1 below. Malachi is 39 and Matthew 40, the border at which
// numbering and slots shift.
TEST(BookTable, NamesInCanonicalOrder) {
  const char* const expected[66] = {"Genesis",
                                    "Exodus",
                                    "Leviticus",
                                    "Numbers",
                                    "Deuteronomy",
                                    "Joshua",
                                    "Judges",
                                    "Ruth",
                                    "1 Samuel",
                                    "2 Samuel",
                                    "1 Kings",
                                    "2 Kings",
                                    "1 Chronicles",
                                    "2 Chronicles",
                                    "Ezra",
                                    "Nehemiah",
                                    "Esther",
                                    "Job",
                                    "Psalms",
                                    "Proverbs",
                                    "Ecclesiastes",
                                    "Song of Solomon",
                                    "Isaiah",
                                    "Jeremiah",
                                    "Lamentations",
                                    "Ezekiel",
                                    "Daniel",
                                    "Hosea",
                                    "Joel",
                                    "Amos",
                                    "Obadiah",
                                    "Jonah",
                                    "Micah",
                                    "Nahum",
                                    "Habakkuk",
                                    "Zephaniah",
                                    "Haggai",
                                    "Zechariah",
                                    "Malachi",
                                    "Matthew",
                                    "Mark",
                                    "Luke",
                                    "John",
                                    "Acts",
                                    "Romans",
                                    "1 Corinthians",
                                    "2 Corinthians",
                                    "Galatians",
                                    "Ephesians",
                                    "Philippians",
                                    "Colossians",
                                    "1 Thessalonians",
                                    "2 Thessalonians",
                                    "1 Timothy",
                                    "2 Timothy",
                                    "Titus",
                                    "Philemon",
                                    "Hebrews",
                                    "James",
                                    "1 Peter",
                                    "2 Peter",
                                    "1 John",
                                    "2 John",
                                    "3 John",
                                    "Jude",
                                    "Revelation"};
  GameState g;
  loadBookNames(g);
  for (int book = 1; book <= 66; ++book) {
    EXPECT_EQ(g.bookNames(book), expected[book - 1]) << "book " << book;
  }
}

// Slots run down a column of 18 rows, then on to the next column, 20 screen columns to the right;
// the name starts four columns into the cell. For slot 69, 68 is 3 * 18 + 14, which gives row 15,
// cell column 3 * 20 + 1 = 61 and name column 65.
TEST(BoardGeometry, SlotsToScreenPlaces) {
  struct Case {
    int slot, row, cellColumn, nameColumn;
  };
  // The first and last slot of each column, where a division off by one would show, and 69, the
  // last slot a new board fills.
  const Case cases[] = {
      {1, 1, 1, 5},     {18, 18, 1, 5},  {19, 1, 21, 25},  {36, 18, 21, 25}, {37, 1, 41, 45},
      {54, 18, 41, 45}, {55, 1, 61, 65}, {69, 15, 61, 65}, {72, 18, 61, 65},
  };
  for (const Case& c : cases) {
    const layout::SlotPlace place = layout::slotPlace(c.slot);
    EXPECT_EQ(place.row, c.row) << "slot " << c.slot;
    EXPECT_EQ(place.cellColumn, c.cellColumn) << "slot " << c.slot;
    EXPECT_EQ(place.nameColumn, c.nameColumn) << "slot " << c.slot;
  }
}

// The number restarts at 1 with Matthew: book 52 is shown as 52 - 39 = 13. It is right-aligned in
// two places after a blank, so label and point take four columns and the name lines up with those
// of unplaced books.
TEST(BoardTexts, PlacedBooksCarryTheirPositionWithinTheTestament) {
  GameState g;
  loadBookNames(g);
  struct Case {
    int book;
    const char* text;
  };
  // Chosen at the changes: one digit to two (9 and 10), the last book of one testament and the
  // first of the next (39 and 40), and both ends of the list.
  const Case cases[] = {
      {1, "  1.Genesis"},          {9, "  9.1 Samuel"},    {10, " 10.2 Samuel"},
      {39, " 39.Malachi"},         {40, "  1.Matthew"},    {48, "  9.Galatians"},
      {52, " 13.1 Thessalonians"}, {66, " 27.Revelation"},
  };
  for (const Case& c : cases) EXPECT_EQ(placedBookText(g, c.book), c.text) << "book " << c.book;
  // Four columns of label and the 15 letters of the name make 19, within the 20 columns of a cell.
  EXPECT_EQ(placedBookText(g, 52).size(), 19U) << "the longest placed text fills the cell";
}

TEST(BoardTexts, NameFieldIsPaddedOrCutToFifteen) {
  GameRig rig;
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"Song of Solomon", "Song of Solomon"},
      {"1 Thessalonians", "1 Thessalonians"},
      {"Job", "Job            "},
      {"A name longer than the field", "A name longer t"},
  };
  for (const Case& c : cases) {
    // The row is filled afresh for each case, so that a short name is not measured against what
    // the case before it left.
    rig.w.console.clearScreen();
    rig.w.console.locate(1, 1);
    rig.w.console.printText(std::string(80, '#'));
    drawNameField(rig.w.state, rig.w.io, c.name, 19);
    // Slot 19 has its name at column 25. The 22 columns read from 21 are therefore four marks
    // before the field, the 15 of the field and three after it; a field one column too wide or
    // misplaced would eat a mark.
    EXPECT_EQ(rig.w.rowText(1, 21, 22), "####" + c.shown + "###") << c.name;
  }
}

// Unlike the name field, a cell's text is not padded: a caller that puts a shorter text over a
// longer one must supply the blanks itself. The second text has 7 characters and covers columns 41
// to 47, so column 48 is the first left as it was.
TEST(BoardTexts, DrawCellWritesOnlyItsTextInTheColoursSelected) {
  GameRig rig;
  auto& con = rig.w.console;
  con.clearScreen();
  drawCell(rig.w.state, rig.w.io, "    Deuteronomy", 37);
  con.setColour(15, 2);
  // Shows the cursor without moving it; were it hidden already, a drawCell that hid it would go
  // unnoticed.
  con.locate({}, {}, 1);
  drawCell(rig.w.state, rig.w.io, "  \x10 Job", 37);
  EXPECT_EQ(rig.w.rowText(1, 41, 20), "  \x10 Jobteronomy     ")
      << "the old text stays to the right";
  EXPECT_EQ(rig.w.cell(1, 41).foreground, 15);
  EXPECT_EQ(rig.w.cell(1, 41).background, 2);
  EXPECT_EQ(rig.w.cell(1, 48).foreground, 7) << "cells beyond the text keep their colours";
  EXPECT_TRUE(rig.w.screen().cursorShown) << "drawCell leaves the cursor's visibility alone";
  // Has to follow the colour check of column 48 above, since it overwrites that very cell.
  con.printText("x");
  EXPECT_EQ(rig.w.cell(1, 48).character, 'x') << "the text cursor ends after the text";
  EXPECT_EQ(rig.w.cell(1, 48).foreground, 15) << "drawCell leaves the colours selected";
}

TEST(Board, NewBoardShowsTheShuffledBooksInSlotsFourToSixtyNine) {
  GameRig rig;
  // The three books named come first and the others follow in canonical order. With Revelation
  // moved forward, Jude is left for the end.
  const console::Text order = fakes::orderWith({22, 5, 66});
  rig.newGame(order);
  const GameState& g = rig.w.state;
  EXPECT_EQ(g.firstUnplacedSlot, 4);
  EXPECT_EQ(g.lastSlot, 69);
  EXPECT_FALSE(rig.w.screen().cursorShown);
  // Slot 1 is still blank on a new board, whereas boardFaults expects the OLD TESTAMENT heading
  // there, so that check does not fit this moment.
  for (int slot : {1, 2, 3, 70, 71, 72}) {
    EXPECT_EQ(rig.cellText(slot), std::string(20, ' ')) << "slot " << slot;
  }
  // Four blanks and no mark: the board is drawn before the selection cursor is.
  EXPECT_EQ(rig.cellText(4), "    Song of Solomon ");
  EXPECT_EQ(rig.cellText(5), "    Deuteronomy     ");
  EXPECT_EQ(rig.cellText(6), "    Revelation      ");
  EXPECT_EQ(rig.cellText(7), "    Genesis         ");
  EXPECT_EQ(rig.w.rowText(15, 61, 20), "    Jude            ") << "slot 69 holds the last book";
  for (int slot = 4; slot <= 69; ++slot) {
    const layout::SlotPlace place = layout::slotPlace(slot);
    const console::Cell& cell = rig.w.cell(place.row, place.nameColumn);
    EXPECT_EQ(cell.foreground, 7) << "slot " << slot;
    EXPECT_EQ(cell.background, 1) << "slot " << slot;
  }
  EXPECT_EQ(rig.w.rowText(22, 10, 56), "TIME      BOOKS TO GO           ERRORS         % CORRECT");
}

TEST(Board, NewTestamentHeadingTakesTheNextPlacedSlot) {
  GameRig rig;
  rig.newGame();
  // Stands in for placing all 39 books of the Old Testament, which take slots 2 to 40 after the
  // heading in slot 1.
  rig.w.state.nextPlacedSlot = 41;
  placeNewTestamentHeading(rig.w.state, rig.w.io);
  // Slot 41 is row 5 of the third column. It held an unplaced book on the new board, so all 20
  // columns are compared to see that nothing of that name remains beside the heading.
  EXPECT_EQ(rig.w.rowText(5, 41, 20), " NEW TESTAMENT      ");
  // The heading uses up a slot, which is why book 40 goes to slot 42 and later books stand two
  // slots past their number instead of one.
  EXPECT_EQ(rig.w.state.nextPlacedSlot, 42);
}

}  // namespace
}  // namespace game
