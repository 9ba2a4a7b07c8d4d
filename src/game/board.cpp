// The book table and the board's cells. Positions are screen rows and columns
// from 1, slots as the board layout numbers them.
#include "game/board.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/screen/screen.h"
#include "console/text/text.h"
#include "game/game_state.h"
#include "game/services.h"
#include "game/status.h"
#include "layout/board_layout.h"
#include "mouse/mouse_driver.h"

namespace game {

namespace {

// The names as the program carries them: eleven lines, names separated by
// commas; a blank before a name is not part of it.
constexpr std::array<std::string_view, 11> bookNameLines = {
    "Genesis, Exodus, Leviticus, Numbers, Deuteronomy, Joshua, Judges, Ruth",
    "1 Samuel, 2 Samuel, 1 Kings, 2 Kings, 1 Chronicles, 2 Chronicles",
    "Ezra, Nehemiah, Esther, Job, Psalms, Proverbs, Ecclesiastes",
    "Song of Solomon, Isaiah, Jeremiah, Lamentations, Ezekiel",
    "Daniel, Hosea, Joel, Amos, Obadiah, Jonah, Micah, Nahum",
    "Habakkuk, Zephaniah, Haggai, Zechariah, Malachi",
    "Matthew, Mark, Luke, John, Acts, Romans, 1 Corinthians, 2 Corinthians",
    "Galatians, Ephesians, Philippians, Colossians",
    "1 Thessalonians, 2 Thessalonians, 1 Timothy, 2 Timothy, Titus",
    "Philemon, Hebrews, James, 1 Peter, 2 Peter",
    "1 John, 2 John, 3 John, Jude, Revelation",
};

// Places the text cursor, then writes with the pointer off the screen so the
// write cannot be hidden under it.
void writeAt(GameState& g, Services& io, int row, int column, std::string_view text) {
  io.console.locate(row, column);
  if (mouseInUse(g)) io.mouse.hidePointer();
  io.console.printText(text);
  if (mouseInUse(g)) io.mouse.showPointer();
}

}  // namespace

// Books after the last Old Testament book count from 1 again. Keeping the last two characters of
// numberText gives a fixed width: 5 becomes " 5", and 12 goes from " 12" to "12".
Text positionLabel(int book) {
  const int position = book > lastOldTestamentBook ? book - lastOldTestamentBook : book;
  return console::right(console::numberText(position), 2);
}

Text bookName(const GameState& g, int book) {
  // Book 0, which bookAt returns for a slot without a book, gives an empty name here instead of
  // reaching into the table.
  return book >= 1 && book <= bookCount ? g.bookNames(book) : Text{};
}

Text placedBookText(const GameState& g, int book) {
  // Blank, two-character number and full stop make four characters, the same as the blanks in
  // unplacedBookText, so names start at the same offset in both kinds of cell.
  return " " + positionLabel(book) + "." + bookName(g, book);
}

Text unplacedBookText(const GameState& g, int book) {
  return console::blanks(4) + bookName(g, book);
}

int bookAt(const GameState& g, int slot) {
  // Needed because mid clamps a position below 1 to 1: an earlier slot would otherwise report the
  // first unplaced book.
  if (slot < g.firstUnplacedSlot) return 0;
  // unplacedOrder holds one character per slot, and its code is the book number. The slot two
  // after firstUnplacedSlot reads character 3; a slot past the end of the text reads an empty
  // string and gives 0.
  return console::codeOf(console::mid(g.unplacedOrder, slot - g.firstUnplacedSlot + 1, 1));
}

void loadBookNames(GameState& g) {
  int book = 1;
  for (std::string_view line : bookNameLines) {
    // book runs on across the lines, so the order of the names in the table decides their numbers.
    // The bound keeps the writes within bookCount.
    while (!line.empty() && book <= bookCount) {
      const std::size_t comma = line.find(',');
      // Without a comma, find returns npos and substr takes the whole rest as the last name; the
      // line is then set empty, which ends the loop.
      std::string_view name = line.substr(0, comma);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      g.bookNames(book++) = Text(name);
      line = comma == std::string_view::npos ? std::string_view{} : line.substr(comma + 1);
    }
  }
}

void setNormalColours(const GameState& g, Services& io) {
  io.console.setColour(console::lightGrey, g.normalBackground);
}

void drawCell(GameState& g, Services& io, std::string_view text, std::int16_t slot) {
  const layout::SlotPlace place = layout::slotPlace(slot);
  writeAt(g, io, place.row, place.cellColumn, text);
}

void drawNameField(GameState& g, Services& io, std::string_view name, std::int16_t slot) {
  const layout::SlotPlace place = layout::slotPlace(slot);
  // Padded with blanks and cut to exactly nameFieldWidth, so a short name also wipes out the rest
  // of a longer one shown there before.
  writeAt(g, io, place.row, place.nameColumn,
          console::left(console::left(name, nameFieldWidth) + console::blanks(nameFieldWidth),
                        nameFieldWidth));
}

void drawBoard(GameState& g, Services& io) {
  // Set before the loop, since bookAt works out its position in unplacedOrder from
  // firstUnplacedSlot.
  g.firstUnplacedSlot = layout::unplacedAreaStart;
  g.lastSlot = layout::unplacedAreaEnd;
  io.console.clearScreen();
  io.console.locate({}, {}, 0);
  for (int s = g.firstUnplacedSlot; s <= g.lastSlot; ++s) {
    drawCell(g, io, unplacedBookText(g, bookAt(g, s)), static_cast<std::int16_t>(s));
  }
  drawStatusArea(g, io);
}

void setUpBoard(GameState& g, Services& io, Text order) {
  // Must be in place before drawBoard, which reads each slot's book from it.
  g.unplacedOrder = std::move(order);
  g.highlightLimit = 0;
  g.nextBook = 1;
  g.nextPlacedSlot = layout::orderedListStart;
  g.hintShowing = false;
  drawBoard(g, io);
}

void placeNewTestamentHeading(GameState& g, Services& io) {
  // The heading uses up a slot of the ordered list like a book does, but nextBook stays as it is.
  drawCell(g, io, newTestamentHeading, g.nextPlacedSlot);
  ++g.nextPlacedSlot;
}

}  // namespace game
