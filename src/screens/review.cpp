// The review list: the 66 books in canonical order, numbered within each
// testament, as a finished board shows them (board.h, board_layout.h): in
// four list columns starting at screen columns 1, 21, 41 and 61, rows 1 to
// 18; the prompt and then the Good Luck line on the prompt row.
#include "screens/review.h"

#include "console/console.h"
#include "game/board.h"
#include "game/game_state.h"
#include "game/services.h"
#include "layout/board_layout.h"

namespace screens {

void showReviewList(game::GameState& g, game::Services& io) {
  console::Console& con = io.console;
  con.clearScreen();
  con.locate({}, {}, 0);
  con.printLine(" OLD TESTAMENT");

  int slot = layout::orderedListStart;
  for (int book = 1; book <= game::bookCount; ++book) {
    if (book == game::lastOldTestamentBook + 1) {
      const layout::SlotPlace heading = layout::slotPlace(slot++);
      con.locate(heading.row, heading.cellColumn);
      con.printText(game::newTestamentHeading);
    }
    const layout::SlotPlace place = layout::slotPlace(slot++);
    con.locate(place.row, place.cellColumn, 1);
    con.printText(game::placedBookText(g, book));
  }

  con.locate(layout::promptRow, 1, 1);
  con.printText("Press any key to begin game.");
  // Any key at all ends the wait, ESC included; mouse reports are no keys.
  while (con.pollKey().empty()) {
  }
  con.locate(layout::promptRow, 1, 0);
  con.printLine("             Good Luck       ");
  // Shown now, so that the line is seen while the board is prepared.
  con.present();
}

}  // namespace screens
