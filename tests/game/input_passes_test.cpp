// The selection loop on input that comes all in one read: each key and each
// mouse report is a pass of its own, in arrival order, so the picks and the
// cursor come out as when the events come one by one. Slots as on the board;
// the cursor and the pointer start on Genesis (slot 4), where the pointer
// brought the cursor (so that it does not pull the cursor back there).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board.h"
#include "game/selection.h"
#include "layout/board_layout.h"
#include "support/fake_platform.h"
#include "support/game_rig.h"
#include "support/mini_terminal.h"

namespace game {
namespace {

using fakes::GameRig;
namespace keys = fakes::keys;

struct Outcome {
  std::vector<int> picks;  // the cursor's slot at each pick
  int cursorSlot = 0;

  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "picks at {";
    for (int slot : o.picks) out << " " << slot;
    return out << " }, cursor on " << o.cursorSlot;
  }
};

std::string pressOver(int slot) {
  const auto [column, row] = GameRig::nameCell(slot);
  return fakes::pressAt(column, row);
}
std::string releaseOver(int slot) {
  const auto [column, row] = GameRig::nameCell(slot);
  return fakes::releaseAt(column, row);
}
std::string pointerOver(int slot) {
  const auto [column, row] = GameRig::nameCell(slot);
  return fakes::pointerAt(column, row);
}

// waitForSelection over and over, with no judging between, until the input
// runs out.
Outcome select(const std::vector<std::string>& events, bool oneRead) {
  GameRig rig;
  rig.newGame(fakes::orderWith({}));
  GameState& g = rig.w.state;
  g.cursorSlot = g.lastMouseSlot = g.firstUnplacedSlot;
  rig.then(pointerOver(4));
  std::string all;
  for (const std::string& event : events) {
    all += event;
    if (!oneRead) rig.then(event);
  }
  if (oneRead) rig.then(all);
  Outcome outcome;
  while (rig.select()) outcome.picks.push_back(g.cursorSlot);
  outcome.cursorSlot = g.cursorSlot;
  return outcome;
}

TEST(InputPasses, OneReadIsJudgedAsTheEventsOneByOne) {
  struct Case {
    const char* name;
    std::vector<std::string> events;
    Outcome expected;
  };
  const std::vector<Case> table = {
      {"a click, then an arrow", {pressOver(4), releaseOver(4), keys::down}, {{4}, 5}},
      {"two clicks", {pressOver(4), releaseOver(4), pressOver(4), releaseOver(4)}, {{4, 4}, 4}},
      {"press, release, press", {pressOver(4), releaseOver(4), pressOver(4)}, {{4, 4}, 4}},
      {"motion onto a book, then a click",
       {pointerOver(20), pressOver(20), releaseOver(20)},
       {{20}, 20}},
      {"motion onto a book, then SPACE", {pointerOver(20), " "}, {{20}, 20}},
      // A press away from where the pointer was reported: it was over the
      // slot before its button went down, and the slot is picked.
      {"a click with no motion before it", {pressOver(20), releaseOver(20)}, {{20}, 20}},
      {"a click away from the last motion",
       {pointerOver(40), pressOver(20), releaseOver(20)},
       {{20}, 20}},
      // The quit prompt reads keys only; its pass of the press picks nothing.
      {"ESC, a click at the quit prompt, N",
       {keys::escape, pressOver(4), releaseOver(4), "n"},
       {{}, 4}},
  };
  for (const Case& c : table) {
    const Outcome oneByOne = select(c.events, false);
    EXPECT_EQ(oneByOne, c.expected) << c.name << ", each in a read of its own";
    EXPECT_EQ(select(c.events, true), oneByOne) << c.name << ", all in one read";
  }
}

// A row as a terminal would show it through MiniTerminal::text: ASCII
// as it is, every other glyph as '?'.
std::string asShown(const console::Screen& screen, int row) {
  std::string text = fakes::rowText(screen, row);
  for (char& c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code >= 127) c = '?';
  }
  return text;
}

// A paste, or keys typed faster than the terminal is read: what is already
// waiting is taken with no present between, and once it has all been taken
// the terminal is brought to the screen the keys left, in one write: the
// same screen as when each key comes in a read of its own.
TEST(InputPasses, InputAlreadyWaitingIsShownOnceItHasAllBeenTaken) {
  std::vector<std::string> keysTyped;
  for (int k = 0; k < 40; ++k) keysTyped.push_back(k % 3 == 2 ? keys::up : keys::down);
  for (char c : std::string("pasted text, ignored on the board\r\n")) keysTyped.emplace_back(1, c);
  struct Run {
    std::vector<std::string> rows;  // what the terminal shows then
    console::Screen model;          // once the keys have all been taken
    int writes = 0;                 // from the first key read to the wait after the last
  };
  auto run = [&](bool oneRead) {
    GameRig rig;
    rig.newGame(fakes::orderWith({}));
    Run result;
    int writesBefore = 0;
    rig.inspect([&] { writesBefore = rig.w.terminal.writes; });
    std::string all;
    for (const std::string& key : keysTyped) {
      all += key;
      if (!oneRead) rig.then(key);
    }
    if (oneRead) rig.then(all);
    rig.inspect([&] {
      result.writes = rig.w.terminal.writes - writesBefore;
      result.model = rig.w.screen();
      fakes::MiniTerminal terminal(console::screenRows, console::screenColumns);
      terminal.run(rig.w.terminal.output);
      for (int row = 1; row <= console::screenRows; ++row)
        result.rows.push_back(terminal.text(row));
    });
    EXPECT_FALSE(rig.play());
    return result;
  };
  const Run pasted = run(true);
  const Run typed = run(false);
  EXPECT_EQ(pasted.writes, 1) << "one present, once every key had been taken";
  EXPECT_GE(typed.writes, 40) << "a present for each arrow's move";
  // The clock row aside, which ran on while the keys came one by one.
  for (int row = 1; row <= layout::gridRows; ++row) {
    EXPECT_EQ(fakes::rowText(pasted.model, row), fakes::rowText(typed.model, row))
        << "row " << row << ": the same board either way";
  }
  for (int row = 1; row <= console::screenRows; ++row) {
    EXPECT_EQ(pasted.rows[static_cast<std::size_t>(row - 1)], asShown(pasted.model, row))
        << "row " << row << " as the terminal shows it";
  }
}

}  // namespace
}  // namespace game
