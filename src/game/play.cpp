// One game: judging each pick on the board, the hints of a wrong pick, and
// the game-over prompt. Slots and texts as on the board.
#include "game/play.h"

#include <cstdint>
#include <limits>

#include "console/console.h"
#include "console/input/keys.h"
#include "console/screen/screen.h"
#include "console/sound/tune_player.h"
#include "console/text/text.h"
#include "game/board.h"
#include "game/game_state.h"
#include "game/prompts.h"
#include "game/selection.h"
#include "game/services.h"
#include "game/status.h"
#include "layout/board_layout.h"
#include "mouse/mouse_driver.h"

namespace game {

namespace {

// A game starts with the pointer over the name of slot 72, outside the
// unplaced area (pixel 512, 136).
constexpr layout::SlotPlace gameStartPlace = layout::slotPlace(layout::slotCount);
constexpr std::int16_t gameStartX = mouse::pixelOfCell(gameStartPlace.nameColumn);
constexpr std::int16_t gameStartY = mouse::pixelOfCell(gameStartPlace.row);

void setHighlightColours(const GameState& g, Services& io) {
  io.console.setColour(g.highlightForeground, g.highlightBackground);
}

// Called only when the picked book is the one due, so the text drawn from nextBook is also the
// book under the cursor.
void judgeCorrectPick(GameState& g, Services& io) {
  drawCell(g, io, placedBookText(g, g.nextBook), g.nextPlacedSlot);
  drawCell(g, io, console::blanks(cellWidth), g.firstUnplacedSlot);
  const int placed = g.nextBook;
  ++g.nextPlacedSlot;
  ++g.nextBook;
  if (g.nextBook == lastOldTestamentBook + 1) placeNewTestamentHeading(g, io);

  // The front book leaves the first unplaced cell; unless it was the one
  // picked, it takes the picked book's cell.
  const int front = console::codeOf(g.unplacedOrder);
  // With books 5, 9, 1 from slot 4 and book 1 picked at slot 6, book 5 is written to character 6 -
  // 4 + 1 = 3; dropping the first character leaves 9, 5 from slot 5.
  if (front != placed) {
    // Padding to the full cell width wipes the cursor mark and the tail of a longer name.
    drawCell(g, io,
             console::left(unplacedBookText(g, front) + console::blanks(cellWidth), cellWidth),
             g.cursorSlot);
    console::replaceInPlace(g.unplacedOrder, g.cursorSlot - g.firstUnplacedSlot + 1,
                            console::chr(front));
  }
  // The text loses its front as the area's first slot advances, so the books that stay keep their
  // slots.
  g.unplacedOrder.erase(0, 1);
  ++g.firstUnplacedSlot;
  if (g.firstUnplacedSlot > g.cursorSlot) g.cursorSlot = g.firstUnplacedSlot;
  // Must come before updateScore, which derives the correct picks from booksToGo.
  --g.booksToGo;
  updateScore(g, io);
}

// Expert highlights the picked name, Intermediate adds its position number, and Beginner shows the
// number and highlights the earlier books still unplaced.
void judgeWrongPick(GameState& g, Services& io) {
  auto& con = io.console;
  const GameMode mode = effectiveMode(g);
  const int picked = g.pickedBook;
  if (mode != GameMode::Expert) {
    // Three characters, covering the cursor mark but not the name: book 52 gives N13.
    const Text hint = (picked > lastOldTestamentBook ? "N" : " ") + positionLabel(picked);
    console::replaceInPlace(g.cursorCellText, 1, hint);
    con.setColour(console::brightWhite);
    drawCell(g, io, g.cursorCellText, g.cursorSlot);
    con.setColour(console::lightGrey);
  }
  if (mode != GameMode::Beginner) {
    setHighlightColours(g, io);
    drawNameField(g, io, bookName(g, picked), g.cursorSlot);
    setNormalColours(g, io);
  }
  // The tunes run from the first wrong pick of a book to its fourth and later.
  constexpr int lastTune = decltype(g.errorTunes)::last;
  // A reference, so the increment below is stored in the table; the tune is chosen by the count
  // before this pick.
  std::int16_t& earlierErrors = g.bookErrorCounts(picked);
  io.tunes.playTune(g.errorTunes(earlierErrors < lastTune ? earlierErrors : lastTune));
  if (earlierErrors < lastTune) ++earlierErrors;

  if (mode == GameMode::Beginner) {
    g.highlightFlags = console::copies(g.lastSlot, '0');
    // With book 5 due and 8 picked the limit is 7, so 5, 6 and 7 light up. A limit above 0 also
    // tells drawCursor to take the highlights down.
    g.highlightLimit = static_cast<float>(picked - 1);
    for (int s = g.firstUnplacedSlot; s <= g.lastSlot; ++s) {
      const int book = bookAt(g, s);
      if (static_cast<double>(book) <= g.highlightLimit) {
        setHighlightColours(g, io);
        drawNameField(g, io, bookName(g, book), static_cast<std::int16_t>(s));
        console::replaceInPlace(g.highlightFlags, s, "1");
      }
    }
    // updateScore and eraseCursor select no colours themselves, so normal ones must be in force on
    // return.
    setNormalColours(g, io);
  }
  // Blocks another pick until eraseCursor runs, so one mistake cannot be counted twice in place.
  g.hintShowing = true;
  // Saturates rather than wrapping to a negative count.
  if (g.errorCount < std::numeric_limits<std::int16_t>::max()) ++g.errorCount;
  updateScore(g, io);
}

GameOverChoice askWhatNext(GameState& g, Services& io) {
  auto& con = io.console;
  if (mouseInUse(g)) io.mouse.hidePointer();
  // The next game's tunes start again from the first.
  for (std::int16_t& count : g.bookErrorCounts) count = 0;
  con.locate(layout::promptRow, layout::textColumn);
  con.printText("GAME OVER, Select <O>ptions, new <L>ist, or <ESC> to exit ");
  for (;;) {
    const Text key = con.pollKey();
    if (console::keys::isKey(key, console::keys::escape)) return GameOverChoice::Exit;
    switch (letterChoice("OL", key)) {
      case 1:
        return GameOverChoice::Options;
      case 2:
        return GameOverChoice::NewList;
      default:
        break;
    }
  }
}

}  // namespace

GameOverChoice playGame(GameState& g, Services& io) {
  if (mouseInUse(g)) {
    // The driver reports this position until the pointer really moves.
    io.mouse.setPointerPosition(gameStartX, gameStartY);
    io.mouse.showPointer();
  }
  drawCell(g, io, "  OLD TESTAMENT", layout::oldTestamentHeadingSlot);
  g.cursorSlot = g.firstUnplacedSlot;
  // Only a correct pick lowers booksToGo; a wrong one leaves the same book due.
  while (g.booksToGo > 0) {
    waitForSelection(g, io);
    g.pickedBook = static_cast<std::int16_t>(bookAt(g, g.cursorSlot));
    if (g.pickedBook == g.nextBook) {
      judgeCorrectPick(g, io);
    } else {
      judgeWrongPick(g, io);
    }
  }
  return askWhatNext(g, io);
}

}  // namespace game
