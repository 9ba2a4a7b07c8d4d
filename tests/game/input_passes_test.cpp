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
#include "support/game_rig.h"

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

}  // namespace
}  // namespace game
