// The review list: the 66 books in canonical order, numbered within each
// testament, in four list columns starting at screen columns 1, 21, 41 and
// 61, rows 1 to 18; the prompt and then the Good Luck line on row 20.
#include "screens/review.h"

#include <string_view>

#include "console/console.h"
#include "console/text.h"
#include "game/board.h"
#include "game/game_state.h"
#include "game/services.h"

namespace screens {

namespace {

constexpr int lastListRow = 18;
constexpr int listColumnWidth = 20;
constexpr int promptRow = 20;  // below the list, the prompt and then "Good Luck"

// A blank, the number right-aligned in two columns, a full stop, the name.
console::Text entryText(int number, std::string_view name) {
  return console::right(" " + console::numberText(number), 3) + "." + console::Text(name);
}

}  // namespace

void showReviewList(game::GameState& g, game::Services& io) {
  console::Console& con = io.console;
  con.clearScreen();
  con.locate({}, {}, 0);
  con.printLine(" OLD TESTAMENT");

  int row = 2;
  int column = 1;
  int number = 1;
  for (int book = 1; book <= game::bookCount; ++book) {
    if (book == game::lastOldTestamentBook + 1) {
      con.locate(row, column);
      con.printText(" NEW TESTAMENT");
      ++row;
      number = 1;
    }
    con.locate(row, column, 1);
    con.printText(entryText(number, g.bookNames(book)));
    ++number;
    if (++row > lastListRow) {
      row = 1;
      column += listColumnWidth;
    }
  }

  con.locate(promptRow, 1, 1);
  con.printText("Press any key to begin game.");
  // Any key at all ends the wait, ESC included; mouse reports are no keys.
  while (con.pollKey().empty()) {
  }
  con.locate(promptRow, 1, 0);
  con.printLine("             Good Luck       ");
  // Shown now, so that the line is seen while the board is prepared.
  con.present();
}

}  // namespace screens
