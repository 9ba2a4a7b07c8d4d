// Games fed random keys and mouse reports, now and then a right move so that
// games get played to the end: whatever comes in, the board and the state
// keep their relations between picks and nothing is written where the game
// screen has no business.
#include <gtest/gtest.h>

#include <random>

#include "game/board_check.h"
#include "game/play.h"
#include "support/game_rig.h"

namespace game {
namespace {

using fakes::GameRig;
using fakes::RigOptions;
namespace keys = fakes::keys;

std::string randomInput(std::mt19937& random, GameRig& rig) {
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  const int column = 1 + pick(80);
  const int row = 1 + pick(25);
  switch (pick(14)) {
    case 0:
      return keys::up;
    case 1:
      return keys::down;
    case 2:
      return keys::left;
    case 3:
      return keys::right;
    case 4:
      return keys::f1;
    case 5:
      return " ";
    case 6:
      return std::string(1, "xqNn\r0Oo"[pick(8)]);
    case 7:
      return pick(4) == 0 ? keys::escape : "\x1b[6~";
    case 8:
      return fakes::pointerAt(column, row);
    case 9:
      return fakes::clickAt(column, row);
    case 10:
      return pick(2) ? fakes::pressAt(column, row) : fakes::releaseAt(column, row);
    case 11:
      return "\x1b[<65;" + std::to_string(column) + ";" + std::to_string(row) + "M";
    default: {
      // The right move, by keys.
      const GameState& g = rig.w.state;
      if (g.booksToGo == 0) return "l";
      return rig.keysToPick(rig.slotOf(g.nextBook));
    }
  }
}

TEST(RandomInput, TheGameKeepsItsShape) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    GameRig rig(RigOptions{static_cast<GameMode>(1 + seed % 3), true, seed % 4 == 0});
    rig.w.console.seedRandom(seed);
    rig.newGame();
    std::mt19937 random(seed);
    int chunks = 0;
    std::string faults;
    rig.player = [&]() -> std::string {
      if (++chunks > 1000 || !faults.empty()) return "";
      const GameState& g = rig.w.state;
      if (g.booksToGo > 0) faults += invariantFaults(rig);
      if (g.booksToGo > 0 && !g.hintShowing) {
        faults += boardFaults(
            rig, effectiveMode(g) == GameMode::Beginner ? CursorName::Either : CursorName::Bright);
      }
      for (int row : {19, 23, 25}) {
        if (rig.w.rowText(row) != std::string(80, ' '))
          faults += "row " + std::to_string(row) + "\n";
      }
      if (rig.w.rowText(21, 16, 5) != "     ") faults += "the clock ran into column 16 on\n";
      return randomInput(random, rig);
    };
    const std::optional<GameOverChoice> choice = rig.play();
    EXPECT_EQ(faults, "") << "seed " << seed << " after " << chunks << " inputs";
    if (choice) {
      EXPECT_EQ(rig.w.state.booksToGo, 0) << "seed " << seed;
      EXPECT_EQ(rig.w.rowText(21, 21, 3), " 0 ") << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace game
