// The renderer judged by its effect: a small terminal interpreter runs the
// bytes, and the cells it ends with must show the screen.
#include "console/screen/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/text/cp437.h"
#include "support/mini_terminal.h"

namespace console {
namespace {

using fakes::MiniTerminal;
using fakes::TermCell;

// PC colour number -> the ANSI colour number a terminal uses, as the
// terminal's SGR codes name them (30 + n, 90 + n for bright).
constexpr int ansiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int ansiForeground(int pc) {
  return pc < 8 ? ansiOf[pc] : ansiOf[pc - 8] + 8;
}

// Every 80x25 cell as the terminal shows it, and the cursor. A blank shows
// its background alone, so its foreground counts only under a shown cursor
// (which the VGA text mode and some terminals draw in it).
void expectShows(const MiniTerminal& term, const Screen& screen, bool utf8,
                 const std::string& context) {
  int wrong = 0;
  for (int r = 1; r <= screenRows && wrong < 5; ++r) {
    for (int c = 1; c <= screenColumns && wrong < 5; ++c) {
      const Cell& want = screen.at(r, c);
      const TermCell& got = term.at(r, c);
      const char32_t glyph = utf8 ? cp437Glyph(want.character)
                                  : static_cast<char32_t>(cp437AsciiStandIn(want.character));
      const bool underCursor = screen.cursorShown && r == screen.cursorRow &&
                               c == std::min(screen.cursorColumn, screenColumns);
      const bool foregroundShows = want.character != ' ' || underCursor;
      if (got.glyph != glyph ||
          (foregroundShows && got.foreground != ansiForeground(want.foreground)) ||
          got.background != ansiOf[want.background]) {
        ++wrong;
        ADD_FAILURE() << context << ": cell " << r << "," << c << " shows U+" << std::hex
                      << static_cast<unsigned>(got.glyph) << std::dec << " fg " << got.foreground
                      << " bg " << got.background << ", wanted code "
                      << static_cast<int>(want.character) << " (PC fg " << int(want.foreground)
                      << " bg " << int(want.background) << ", ANSI fg "
                      << ansiForeground(want.foreground) << " bg " << ansiOf[want.background]
                      << ")";
      }
    }
  }
  EXPECT_EQ(term.cursorShown(), screen.cursorShown) << context;
  if (screen.cursorShown) {
    EXPECT_EQ(term.row(), screen.cursorRow) << context;
    EXPECT_EQ(term.column(), std::min(screen.cursorColumn, screenColumns)) << context;
  }
  EXPECT_TRUE(term.faults.empty()) << context << ": " << term.faults.front();
}

// A character code, a blank one time in three.
std::uint8_t randomCharacter(std::mt19937& random) {
  return static_cast<std::uint8_t>(random() % 3 == 0 ? ' ' : random() % 256);
}

Screen randomScreen(std::mt19937& random) {
  Screen screen;
  for (Cell& cell : screen.cells) {
    cell.character = randomCharacter(random);
    cell.foreground = static_cast<std::uint8_t>(random() % 16);
    cell.background = static_cast<std::uint8_t>(random() % 8);
  }
  screen.cursorRow = static_cast<int>(random() % 25) + 1;
  screen.cursorColumn = static_cast<int>(random() % 81) + 1;
  screen.cursorShown = random() % 2 == 0;
  return screen;
}

// Changes a few cells, in runs and alone, as the game's drawing does.
void scribble(Screen& screen, std::mt19937& random) {
  const int runs = static_cast<int>(random() % 6);
  for (int k = 0; k < runs; ++k) {
    const int row = static_cast<int>(random() % 25) + 1;
    const int start = static_cast<int>(random() % 80) + 1;
    const int length = static_cast<int>(random() % 20) + 1;
    const auto fg = static_cast<std::uint8_t>(random() % 16);
    const auto bg = static_cast<std::uint8_t>(random() % 8);
    for (int c = start; c < start + length && c <= screenColumns; ++c) {
      screen.at(row, c) = Cell{randomCharacter(random), fg, bg};
    }
  }
  if (random() % 3 == 0) {
    screen.cursorRow = static_cast<int>(random() % 25) + 1;
    screen.cursorColumn = static_cast<int>(random() % 81) + 1;
  }
  if (random() % 5 == 0) screen.cursorShown = !screen.cursorShown;
}

TEST(Render, PaintsAWholeScreenOnAnUnknownTerminal) {
  for (bool utf8 : {true, false}) {
    std::mt19937 random(7);
    const Screen screen = randomScreen(random);
    MiniTerminal term(25, 80, fakes::Colours::LinuxConsole);
    RenderSettings settings;
    settings.utf8 = utf8;
    TerminalState unknown;
    term.run(renderFrame(nullptr, screen, settings, unknown));
    expectShows(term, screen, utf8, utf8 ? "utf8" : "ascii");
  }
}

// The screen the renderer keeps as shown, cell by cell as the terminal
// shows it: foregrounds of blanks included.
void expectKeptAsShown(const MiniTerminal& term, const Screen& kept, const std::string& context) {
  for (int r = 1; r <= screenRows; ++r) {
    for (int c = 1; c <= screenColumns; ++c) {
      const Cell& cell = kept.at(r, c);
      ASSERT_EQ(term.at(r, c).foreground, ansiForeground(cell.foreground))
          << context << ": kept cell " << r << "," << c << " code " << int{cell.character};
    }
  }
}

// A long sequence of frames, each presented as an update of what the
// terminal shows, with the terminal state carried over, sometimes from
// scratch: on xterm's colours and on the Linux console's, where a bright
// foreground's intensity outlives a normal colour written after it.
TEST(Render, KeepsTheTerminalInStepOverManyFrames) {
  for (const auto colours : {fakes::Colours::Xterm, fakes::Colours::LinuxConsole}) {
    for (unsigned seed : {1U, 2U, 3U}) {
      std::mt19937 random(seed);
      MiniTerminal term(25, 80, colours);
      RenderSettings settings;
      TerminalState state;
      Screen last = randomScreen(random);
      Screen shown;
      std::string bytes;
      renderRepaint(shown, last, settings, state, bytes);
      term.run(bytes);
      for (int frame = 0; frame < 300; ++frame) {
        Screen next = last;
        scribble(next, random);
        bytes.clear();
        if (frame % 97 == 0) {
          renderRepaint(shown, next, settings, state, bytes);
        } else {
          renderUpdate(shown, next, settings, state, bytes);
        }
        term.run(bytes);
        const std::string context =
            std::string(colours == fakes::Colours::Xterm ? "xterm" : "Linux console") + " seed " +
            std::to_string(seed) + " frame " + std::to_string(frame);
        expectShows(term, next, true, context);
        expectKeptAsShown(term, shown, context);
        if (HasFailure()) return;
        last = next;
      }
    }
  }
}

// The bytes of the colour changes, pinned: a normal foreground after a
// bright one resets the intensity first (22), which the Linux console needs
// (30-37 leave its intensity bit as 90-97 set it) and every other terminal
// takes as the end of a bold it never had; nothing else changes. A blank
// takes the pen as it is.
TEST(Render, ANormalForegroundAfterABrightOneResetsTheIntensity) {
  struct Case {
    const char* name;
    std::vector<Cell> cells;  // written in a row from column 1, pen at 7 on 1
    std::string bytes;
  };
  const std::vector<Case> table = {
      {"bright white, then light grey", {{'A', 15, 1}, {'B', 7, 1}}, "\x1b[97mA\x1b[22;37mB"},
      {"yellow, then green on black", {{'A', 14, 1}, {'B', 2, 0}}, "\x1b[93mA\x1b[22;32;40mB"},
      {"light grey, then bright white", {{'A', 7, 1}, {'B', 15, 1}}, "A\x1b[97mB"},
      {"bright to bright", {{'A', 15, 1}, {'B', 14, 1}}, "\x1b[97mA\x1b[93mB"},
      {"normal to normal", {{'A', 1, 1}, {'B', 7, 1}}, "\x1b[34mA\x1b[37mB"},
      {"a blank after bright white, then light grey",
       {{'A', 15, 1}, {' ', 7, 1}, {'B', 7, 1}},
       "\x1b[97mA \x1b[22;37mB"},
  };
  for (const Case& c : table) {
    Screen last;
    for (Cell& cell : last.cells) cell = Cell{'.', 7, 1};
    Screen next = last;
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      next.at(1, static_cast<int>(i) + 1) = c.cells[i];
    }
    TerminalState state{1, 1, 7, 1};
    EXPECT_EQ(renderFrame(&last, next, RenderSettings{}, state), c.bytes) << c.name;
  }
}

TEST(Render, WritesNothingWhenNothingChanged) {
  std::mt19937 random(11);
  for (bool shown : {false, true}) {
    Screen screen = randomScreen(random);
    screen.cursorShown = shown;
    TerminalState state;
    RenderSettings settings;
    renderFrame(nullptr, screen, settings, state);
    EXPECT_EQ(renderFrame(&screen, screen, settings, state), "") << "cursor shown " << shown;
  }
}

// One changed cell costs a cursor move, a colour change and the glyph.
TEST(Render, OneChangedCellTakesFewBytes) {
  struct Case {
    const char* name;
    int row, column;
    Cell cell;
  };
  const std::vector<Case> cases = {
      {"same colours middle", 12, 40, Cell{'X', 7, 0}},
      {"new colours bottom right", 25, 80, Cell{'Q', 15, 1}},
      {"cursor mark glyph", 10, 21, Cell{16, 15, 0}},
      {"box corner top left", 1, 1, Cell{201, 14, 4}},
  };
  for (const Case& c : cases) {
    Screen last;
    for (Cell& cell : last.cells) cell = Cell{'.', 7, 0};
    TerminalState state;
    RenderSettings settings;
    renderFrame(nullptr, last, settings, state);
    Screen next = last;
    next.at(c.row, c.column) = c.cell;
    const std::string bytes = renderFrame(&last, next, settings, state);
    EXPECT_LT(bytes.size(), 20U) << c.name;
    EXPECT_GT(bytes.size(), 0U) << c.name;
  }
}

TEST(Render, MapsPcColoursToSgrCodes) {
  struct Case {
    int foreground, background;
    const char* sgr;
  };
  const std::vector<Case> cases = {
      {0, 0, "\x1b[30;40m"},  {1, 1, "\x1b[34;44m"},  {2, 2, "\x1b[32;42m"},
      {3, 3, "\x1b[36;46m"},  {4, 4, "\x1b[31;41m"},  {5, 5, "\x1b[35;45m"},
      {6, 6, "\x1b[33;43m"},  {7, 7, "\x1b[37;47m"},  {8, 0, "\x1b[90;40m"},
      {9, 0, "\x1b[94;40m"},  {10, 0, "\x1b[92;40m"}, {11, 0, "\x1b[96;40m"},
      {12, 0, "\x1b[91;40m"}, {13, 0, "\x1b[95;40m"}, {14, 0, "\x1b[93;40m"},
      {15, 0, "\x1b[97;40m"},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.at(1, 1) =
        Cell{'A', static_cast<std::uint8_t>(c.foreground), static_cast<std::uint8_t>(c.background)};
    TerminalState unknown;
    const std::string bytes = renderFrame(nullptr, screen, RenderSettings{}, unknown);
    EXPECT_NE(bytes.find(std::string(c.sgr) + "A"), std::string::npos)
        << "fg " << c.foreground << " bg " << c.background;
  }
}

TEST(Render, WritesGlyphsAsUtf8OrStandIns) {
  struct Case {
    std::uint8_t code;
    const char* utf8;
    char ascii;
  };
  const std::vector<Case> cases = {
      {16, "\xe2\x96\xba", '>'},
      {'A', "A", 'A'},
      {130, "\xc3\xa9", 'e'},
      {201, "\xe2\x95\x94", '+'},
      {196, "\xe2\x94\x80", '-'},
      {179, "\xe2\x94\x82", '|'},
      {0, " ", ' '},
      {127, "\xe2\x8c\x82", '^'},
      {219, "\xe2\x96\x88", '#'},
  };
  for (const Case& c : cases) {
    Screen last;
    Screen next = last;
    next.at(5, 5).character = c.code;
    RenderSettings settings;
    TerminalState state;
    const std::string utf8 = renderFrame(&last, next, settings, state);
    EXPECT_NE(utf8.find(c.utf8), std::string::npos) << "code " << int(c.code);
    settings.utf8 = false;
    TerminalState again;
    const std::string ascii = renderFrame(&last, next, settings, again);
    EXPECT_EQ(ascii.back(), c.ascii) << "code " << int(c.code);
  }
}

TEST(Render, ShowsAndHidesTheCursor) {
  Screen hidden;
  Screen shown = hidden;
  shown.cursorShown = true;
  shown.cursorRow = 20;
  shown.cursorColumn = 81;  // pending wrap: shown on column 80
  MiniTerminal term(25, 80);
  TerminalState state;
  term.run(renderFrame(nullptr, hidden, RenderSettings{}, state));
  expectShows(term, hidden, true, "hidden");
  term.run(renderFrame(&hidden, shown, RenderSettings{}, state));
  expectShows(term, shown, true, "shown at pending wrap");
  Screen moved = shown;
  moved.cursorColumn = 10;
  term.run(renderFrame(&shown, moved, RenderSettings{}, state));
  expectShows(term, moved, true, "moved");
  // A write in column 80 leaves the terminal's wrap pending; the cursor then
  // goes back a few columns on the same row.
  Screen afterWrap = moved;
  afterWrap.at(10, 80).character = 'Z';
  afterWrap.cursorRow = 10;
  afterWrap.cursorColumn = 78;
  term.run(renderFrame(&moved, afterWrap, RenderSettings{}, state));
  expectShows(term, afterWrap, true, "back after column 80");
  term.run(renderFrame(&afterWrap, hidden, RenderSettings{}, state));
  expectShows(term, hidden, true, "hidden again");
}

// The area right of column 80 and below row 25 is cleared in the terminal's
// default colours; on an 80x25 terminal nothing of the screen is erased.
TEST(Render, ClearsBeyondTheScreen) {
  struct Case {
    int rows, columns;
  };
  for (const Case& size : {Case{25, 80}, Case{25, 100}, Case{30, 80}, Case{40, 132}}) {
    MiniTerminal term(size.rows, size.columns);
    std::string fill;
    for (int r = 1; r <= size.rows; ++r)
      fill += "\x1b[" + std::to_string(r) + "H" +
              std::string(static_cast<std::size_t>(size.columns - 1), 'x');
    term.run(fill);
    Screen screen;
    for (Cell& cell : screen.cells) cell = Cell{'o', 14, 1};
    RenderSettings settings;
    settings.clearBeyond = true;
    settings.terminalRows = size.rows;
    settings.terminalColumns = size.columns;
    TerminalState unknown;
    term.run(renderFrame(nullptr, screen, settings, unknown));
    const std::string context = std::to_string(size.rows) + "x" + std::to_string(size.columns);
    expectShows(term, screen, true, context);
    for (int r = 1; r <= size.rows; ++r) {
      for (int c = 1; c <= size.columns; ++c) {
        if (r <= screenRows && c <= screenColumns) continue;
        EXPECT_EQ(term.at(r, c).glyph, U' ') << context << " at " << r << "," << c;
        EXPECT_EQ(term.at(r, c).background, -1) << context << " at " << r << "," << c;
      }
    }
  }
}

}  // namespace
}  // namespace console
