// How long pollKey lets the terminal wait when nothing is queued: until the
// first moment something is due (a held ESC, the end of a size request, the
// moment the caller named), rounded up to the next millisecond, and with
// nothing due, until input comes. On the manual clock; idle reads here let
// no time pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen/presenter.h"
#include "support/world.h"

namespace console {
namespace {

TEST(Waiting, TheTerminalWaitsUntilTheFirstMomentDue) {
  struct Case {
    const char* name;
    double timeOfDay;  // at the pass, seconds since midnight
    // Everything before the pass whose wait is looked at.
    std::function<void(fakes::World&)> before;
    int wait;  // milliseconds asked of the terminal
  };
  const double ten = 10 * 3600.0;
  auto holdAnEscape = [](fakes::World& w) {
    w.terminal.type("\x1b");
    EXPECT_EQ(w.console.pollKey(), "");
  };
  const std::vector<Case> table = {
      {"nothing due", ten, [](fakes::World&) {}, Terminal::untilInput},
      {"the caller's moment", ten, [&](fakes::World& w) { w.console.wakeAtClock(ten + 0.25); },
       250},
      {"a moment between milliseconds, rounded up", ten,
       [&](fakes::World& w) { w.console.wakeAtClock(ten + 0.2504); }, 251},
      {"a moment already past", ten, [&](fakes::World& w) { w.console.wakeAtClock(ten - 1.0); }, 0},
      {"the sooner of two moments", ten,
       [&](fakes::World& w) {
         w.console.wakeAtClock(ten + 0.5);
         w.console.wakeAtClock(ten + 0.3);
       },
       300},
      {"a moment past midnight", 86399.5, [](fakes::World& w) { w.console.wakeAtClock(86400.2); },
       700},
      {"the same moment as the next day's reading", 86399.5,
       [](fakes::World& w) { w.console.wakeAtClock(0.2); }, 700},
      {"a moment just before midnight, seen after it", 0.25,
       [](fakes::World& w) { w.console.wakeAtClock(86399.75); }, 0},
      {"the caller's moment holds for one pass", ten,
       [&](fakes::World& w) {
         w.console.wakeAtClock(ten + 0.25);
         w.console.pollKey();
       },
       Terminal::untilInput},
      {"a held ESC", ten, holdAnEscape, 40},
      {"a held ESC, sooner than the caller's moment", ten,
       [&](fakes::World& w) {
         holdAnEscape(w);
         w.console.wakeAtClock(ten + 1.0);
       },
       40},
      {"the caller's moment, sooner than a held ESC", ten,
       [&](fakes::World& w) {
         holdAnEscape(w);
         w.console.wakeAtClock(ten + 0.01);
       },
       10},
      {"a begun sequence", ten,
       [](fakes::World& w) {
         w.terminal.type("\x1b[1;");
         w.console.pollKey();
       },
       500},
      {"an overlong sequence, skipped to its end", ten,
       [](fakes::World& w) {
         w.terminal.type("\x1b[" + std::string(40, '1'));
         w.console.pollKey();
       },
       500},
      {"the caller's next pass at once", ten, [](fakes::World& w) { w.console.wakeNow(); }, 0},
      {"a small terminal asked to resize", ten,
       [](fakes::World& w) { w.terminal.terminalSize = {24, 80}; },
       static_cast<int>(Presenter::sizeRequestSeconds * 1000)},
      {"the notice up: nothing more due", ten,
       [](fakes::World& w) {
         w.terminal.terminalSize = {24, 80};
         w.console.pollKey();
         w.clock.advance(Presenter::sizeRequestSeconds);
         w.console.pollKey();
       },
       Terminal::untilInput},
  };
  for (const Case& c : table) {
    fakes::World w;
    // The world starts at 10:00:00.
    w.clock.advance(c.timeOfDay >= ten ? c.timeOfDay - ten : c.timeOfDay + 86400.0 - ten);
    w.terminal.idleReadsAdvanceClock = false;
    c.before(w);
    w.console.pollKey();
    EXPECT_EQ(w.terminal.lastReadWait, c.wait) << c.name;
  }
}

// Held bytes are given up only after a read that finds nothing more: a
// program busy past the ESC's wait still takes the rest of the arrow.
TEST(Waiting, ABusyProgramReadsOnceMoreBeforeGivingUpAHold) {
  fakes::World w;
  w.terminal.idleReadsAdvanceClock = false;
  w.terminal.type("\x1b");
  w.terminal.type("[B");
  EXPECT_EQ(w.console.pollKey(), "");
  w.clock.advance(0.2);  // busy drawing
  EXPECT_EQ(w.console.pollKey(), std::string("\0P", 2));
  EXPECT_EQ(w.terminal.lastReadWait, 0) << "the hold's time is up: the read does not wait";
}

}  // namespace
}  // namespace console
