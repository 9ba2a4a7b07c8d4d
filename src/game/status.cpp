// The status area below the board, on the rows the layout gives it: the
// figures, their headings, the mode and the quit hint, and the elapsed-time
// clock that starts at column 9 of the figures' row. Screen rows and
// columns count from 1.
#include "game/status.h"

#include <string_view>

#include "console/console.h"
#include "console/text/text.h"
#include "game/game_state.h"
#include "game/services.h"
#include "layout/board_layout.h"

namespace game {

namespace {

using console::secondsPerDay;
constexpr int clockColumn = 9;

std::string_view modeName(GameMode mode) {
  switch (mode) {
    case GameMode::Expert:
      return "EXPERT MODE";
    case GameMode::Intermediate:
      return "INTERMEDIATE MODE";
    default:
      return "BEGINNER MODE";
  }
}

// Seconds from clockLast to a reading. The time of day runs from 0 to
// 86,400 s, so a reading below clockLast means midnight has passed.
double secondsSinceLast(const GameState& g, float reading) {
  const double since = static_cast<double>(reading) - g.clockLast;
  return since < 0 ? since + secondsPerDay : since;
}

}  // namespace

Text clockText(int elapsedSeconds) {
  const int minutes = console::wholePart(elapsedSeconds / 60.0);
  if (minutes == 0) return "  " + console::right(console::numberText(elapsedSeconds + 100), 2);
  return console::numberText(minutes) + ":" +
         console::right(console::numberText(elapsedSeconds - 60 * minutes + 100), 2);
}

void drawStatusArea(GameState& g, Services& io) {
  auto& con = io.console;
  con.locate(layout::headingsRow, layout::textColumn);
  con.printText("TIME      BOOKS TO GO           ERRORS         % CORRECT");
  updateClock(g, io, true);
  con.locate(layout::figuresRow, 22);
  con.printText("66                    0");
  con.locate(layout::modeRow, layout::textColumn);
  con.printText(modeName(g.gameMode));
  con.locate(layout::modeRow, 58);
  con.printText("<ESC> to quit");
  g.booksToGo = layout::bookCount;
  g.errorCount = 0;
}

void updateScore(GameState& g, Services& io) {
  const int correct = layout::bookCount - g.booksToGo;
  const int picks = correct + g.errorCount;
  // Every call follows a counted pick; the guard keeps a call before the
  // first one from dividing by zero.
  g.percentCorrect = picks > 0 ? console::toInteger(100.0 * correct / picks) : 0;
  auto& con = io.console;
  con.locate(layout::figuresRow, 21);
  con.printNumber(g.booksToGo);
  con.tabTo(43);
  con.printNumber(g.errorCount);
  con.tabTo(60);
  con.printNumber(g.percentCorrect);
}

double nextClockRewrite(const GameState& g) {
  return static_cast<double>(g.clockLast) + 1.0;
}

// Past midnight clockStart is moved back a day, so the elapsed time keeps
// counting on instead of going negative. Beyond 32,767 s the 16-bit figure
// stays at 32,767 (546:07, columns 9-15), well clear of column 21.
void updateClock(GameState& g, Services& io, bool reset) {
  auto& con = io.console;
  Text text;
  if (reset) {
    g.clockStart = g.clockLast = con.clockSeconds();
    text = "  00";
  } else {
    // A second on from clockLast: the moment nextClockRewrite gives.
    if (secondsSinceLast(g, con.clockSeconds()) < 1.0) return;
    const float reading = con.clockSeconds();
    if (reading < g.clockLast) g.clockStart = static_cast<float>(g.clockStart - secondsPerDay);
    g.clockLast = reading;
    const double elapsed = static_cast<double>(g.clockLast) - g.clockStart;
    text = clockText(elapsed > 0 ? console::toInteger(elapsed) : 0);
  }
  const int row = con.cursorRow();
  const int column = con.cursorColumn();
  con.locate(layout::figuresRow, clockColumn);
  con.printText(text);
  con.locate(row, column);
}

}  // namespace game
