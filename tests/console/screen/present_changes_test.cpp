// Presenting only what changed: every screen operation reaches the terminal
// at the next present, and renderUpdate keeps the shown screen as
// renderFrame would have it. Judged by effect, through the small terminal
// interpreter. Rows and columns are 1-based.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "console/console.h"
#include "console/screen/render.h"
#include "console/text/cp437.h"
#include "support/console_test_peer.h"
#include "support/fake_platform.h"
#include "support/mini_terminal.h"

namespace console {
namespace {

// PC colour number -> ANSI colour number (8-15 for bright foregrounds).
constexpr int ansiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Whether a cell is under the cursor the screen shows.
bool underCursor(const Screen& screen, int row, int column) {
  return screen.cursorShown && row == screen.cursorRow &&
         column == std::min(screen.cursorColumn, screenColumns);
}

// The first cell (or the cursor) where the terminal differs from the model,
// or "" when it shows the model. A blank shows its background alone: its
// foreground counts only under a shown cursor.
std::string firstDifference(const fakes::MiniTerminal& term, const Screen& screen) {
  for (int r = 1; r <= screenRows; ++r) {
    for (int c = 1; c <= screenColumns; ++c) {
      const Cell& want = screen.at(r, c);
      const fakes::TermCell& got = term.at(r, c);
      const int foreground = ansiOf[want.foreground & 7] + (want.foreground & 8);
      const bool foregroundShows = want.character != ' ' || underCursor(screen, r, c);
      if (got.glyph != cp437Glyph(want.character) ||
          (foregroundShows && got.foreground != foreground) ||
          got.background != ansiOf[want.background]) {
        return "cell " + std::to_string(r) + "," + std::to_string(c);
      }
    }
  }
  if (term.cursorShown() != screen.cursorShown) return "cursor visibility";
  if (screen.cursorShown && (term.row() != screen.cursorRow ||
                             term.column() != std::min(screen.cursorColumn, screenColumns))) {
    return "cursor at " + std::to_string(term.row()) + "," + std::to_string(term.column());
  }
  return "";
}

TEST(PresentingChanges, EveryScreenOperationReachesTheTerminalAtTheNextPresent) {
  struct Case {
    const char* name;
    std::function<void(Console&)> operation;
  };
  const Case cases[] = {
      {"text in a row",
       [](Console& c) {
         c.locate(7, 30);
         c.printText("changed");
       }},
      {"text wrapping past column 80",
       [](Console& c) {
         c.locate(9, 75);
         c.printText("abcdef");
         c.printText("ghijklmnop");
       }},
      {"a new line scrolling rows 1-24",
       [](Console& c) {
         c.locate(24, 1);
         c.printLine("bottom");
         c.printText("next");
       }},
      {"the cursor moved alone", [](Console& c) { c.locate(20, 40); }},
      {"the cursor hidden", [](Console& c) { c.locate({}, {}, 0); }},
      {"the cursor moved by a tab",
       [](Console& c) {
         c.locate(5, 60);
         c.tabTo(10);
       }},
      {"the screen cleared in new colours",
       [](Console& c) {
         c.setColour(14, 1);
         c.clearScreen();
       }},
      {"text in new colours",
       [](Console& c) {
         c.setColour(12, 3);
         c.printText("red");
       }},
  };
  for (const Case& test : cases) {
    fakes::ManualClock clock;
    fakes::FakeTerminal terminal{clock};
    Console console{terminal, clock, {}};
    fakes::MiniTerminal shown{25, 80};
    for (int row = 1; row <= 23; ++row) {
      console.locate(row, row);
      console.printText("row " + std::to_string(row) + " of the screen before");
    }
    console.locate(3, 3, 1);
    console.present();
    test.operation(console);
    console.present();
    shown.run(terminal.output);
    EXPECT_EQ(firstDifference(shown, console::TestPeer::screen(console)), "") << test.name;
    EXPECT_TRUE(shown.faults.empty()) << test.name << ": " << shown.faults.front();
  }
}

// renderUpdate writes what renderFrame would, and keeps a screen that looks
// like the next one: the same cells, but for a blank away from the cursor,
// which may keep the foreground it was shown in.
TEST(PresentingChanges, RenderUpdateGivesRenderFramesBytesAndKeepsTheNextScreen) {
  std::mt19937 random(11);
  auto below = [&random](unsigned n) { return static_cast<int>(random() % n); };
  for (int trial = 0; trial < 300; ++trial) {
    Screen last;
    for (Cell& cell : last.cells) {
      cell = Cell{static_cast<std::uint8_t>(below(3) ? ' ' : below(256)),
                  static_cast<std::uint8_t>(below(16)), static_cast<std::uint8_t>(below(8))};
    }
    last.cursorShown = below(2) != 0;
    Screen next = last;
    for (int k = below(6); k > 0; --k) {
      next.at(1 + below(25), 1 + below(80)).character = static_cast<std::uint8_t>(below(256));
    }
    next.cursorRow = 1 + below(25);
    next.cursorColumn = 1 + below(81);
    next.cursorShown = below(4) != 0 ? last.cursorShown : !last.cursorShown;
    const RenderSettings settings;
    const TerminalState start{1 + below(25), 1 + below(81), below(17) - 1, below(9) - 1};
    TerminalState byFrame = start;
    TerminalState byUpdate = start;
    const std::string want = renderFrame(&last, next, settings, byFrame);
    Screen kept = last;
    std::string got = "before";
    renderUpdate(kept, next, settings, byUpdate, got);
    const std::string context = "trial " + std::to_string(trial);
    EXPECT_EQ(got, "before" + want) << context;
    for (int r = 1; r <= screenRows; ++r) {
      for (int c = 1; c <= screenColumns; ++c) {
        const Cell& k = kept.at(r, c);
        const Cell& n = next.at(r, c);
        const bool blankAlike = k.character == ' ' && n.character == ' ' &&
                                k.background == n.background && !underCursor(next, r, c);
        EXPECT_TRUE(k == n || blankAlike) << context << ": cell " << r << "," << c;
      }
    }
    EXPECT_EQ(kept.cursorRow, next.cursorRow) << context;
    EXPECT_EQ(kept.cursorColumn, next.cursorColumn) << context;
    EXPECT_EQ(kept.cursorShown, next.cursorShown) << context;
    EXPECT_EQ(byUpdate.row, byFrame.row) << context;
    EXPECT_EQ(byUpdate.column, byFrame.column) << context;
    EXPECT_EQ(byUpdate.foreground, byFrame.foreground) << context;
    EXPECT_EQ(byUpdate.background, byFrame.background) << context;
  }
}

}  // namespace
}  // namespace console
