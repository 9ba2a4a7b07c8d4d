// The screens without a clock wait for input with no time limit: nothing
// on them is due until the player acts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/screen/terminal.h"
#include "game/play.h"
#include "screens/help.h"
#include "screens/instructions.h"
#include "screens/review.h"
#include "support/game_rig.h"

namespace screens {
namespace {

namespace keys = fakes::keys;

// Each case queues a look at the terminal's read counters, then the leaving key, so the look runs
// while the screen still waits.
TEST(Waiting, ScreensWithoutAClockWaitForInput) {
  struct Case {
    const char* name;
    std::string leave;  // the key that leaves the screen
    std::function<void(fakes::GameRig&)> show;
  };
  const std::vector<Case> table = {
      {"the instructions", keys::escape,
       [](fakes::GameRig& rig) { showInstructions(rig.w.state, rig.w.io); }},
      {"the mode screen", keys::enter,
       [](fakes::GameRig& rig) {
         game::GameMode mode = game::GameMode::Beginner;
         selectMode(rig.w.state, rig.w.io, mode);
       }},
      {"the review list", "x", [](fakes::GameRig& rig) { showReviewList(rig.w.state, rig.w.io); }},
      {"the game-over prompt", keys::escape,
       [](fakes::GameRig& rig) {
         // An empty list gives all books in ascending order, so newGame gets a non-empty order and
         // does not shuffle.
         rig.newGame(fakes::orderWith({}));
         rig.w.state.booksToGo = 0;
         game::playGame(rig.w.state, rig.w.io);
       }},
  };
  for (const Case& c : table) {
    // A new rig for each case, since longestReadWait is a running maximum and would carry over.
    fakes::GameRig rig;
    int idleReads = 0;
    rig.w.inspect([&] {
      idleReads = rig.w.terminal.reads;
      EXPECT_EQ(rig.w.terminal.lastReadWait, console::Terminal::untilInput) << c.name;
      // untilInput is -1 and never raises the maximum from 0; a single 10 ms wait would leave 10
      // here.
      EXPECT_EQ(rig.w.terminal.longestReadWait, 0) << c.name << ": no wait had a limit";
    });
    rig.w.then(c.leave);
    const fakes::RunEnd end = rig.w.runUntilEnd([&] { c.show(rig); });
    EXPECT_NE(end.way, fakes::RunEnd::Way::InputRanOut) << c.name;
    // lastReadWait starts at -1, equal to untilInput, so the checks above count only if a read
    // took place; 0 also means the look never ran.
    EXPECT_GT(idleReads, 0) << c.name << ": the screen waited";
  }
}

}  // namespace
}  // namespace screens
